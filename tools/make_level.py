#!/usr/bin/env python3
"""Turns a readable text map into a level asset (LevelData JSON).

    python3 tools/make_level.py levels/src/Level_01.txt [-o assets/levels/Level_01.json] [--elements assets/elements]

A map file has settings lines, a legend and the map itself; '#' starts a comment.

    name      Level_01            asset name (default: the file's stem)
    goal      10                  maximumPassengers: deliveries (Gold Rail: coin fills) to win
    per_wagon 3                   passengersPerWagon
    gold      no                  isGoldRailLevel (yes/no)
    coins_per_wagon 3
    sea       bottom              none | top | bottom | both
    rocks     top
    ground    Grass_Board_Filler  one element stretched under the whole grid (first overlay of cell 0)
    train     Train_Classic 5 3 0 element, x, y, quarter turns (on a straight or a bridge)
    skins     1 2                 forced locomotive and wagon skins
    zone      6 8 spawnCount=6 walkSpeed=1.5     settings of the zone that holds cell (6, 8)
    coin      5 7 overlay fill=2 offset=0,0,0.25 settings of the coin on cell (5, 7)

    legend
    |  Rail_Straight 0            symbol, element name, default quarter turns
    -  Rail_Straight 1

    map                           rows from the far edge (highest y) down to y = 0
    . . | P+z P+z .

A map cell is '.' (empty) or BASE[+OVERLAY...]; each part is a legend symbol optionally followed by a digit
0-3 overriding its quarter turns ('c2'), and a base of '.' with overlays is written '.+z'. An element
larger than one tile is written on its footprint's lowest-x, lowest-y cell; the cells it covers stay '.'.

The element catalogue (--elements) is read to check names, footprints and rail connections: an unknown
element, a cell written twice, a footprint leaving the grid or a rail end that meets nothing is reported,
and any error stops the script with status 1.
"""
import argparse
import json
import os
import re
import sys

SIDES = {"N": (0, 1), "E": (1, 0), "S": (0, -1), "W": (-1, 0)}
OPPOSITE = {"N": "S", "S": "N", "E": "W", "W": "E"}
TURN = {"N": "E", "E": "S", "S": "W", "W": "N"}  # one quarter turn takes +Z (north) to +X (east)

# Rail ends of the track elements, unturned: (dx, dy, side) within the footprint.
RAIL_PORTS = {
    "Rail_Straight": [(0, 0, "N"), (0, 0, "S")],
    "Rail_Curve": [(0, 0, "S"), (0, 0, "E")],
    "Rail_Bridge": [(0, 0, "N"), (0, 0, "S")],
    "Junction_3Way": [(1, 0, "S"), (1, 2, "N"), (2, 1, "E"), (0, 1, "W")],
    "Junction_ForwardRight": [(1, 0, "S"), (1, 2, "N"), (2, 1, "E")],
    "Junction_ForwardLeft": [(1, 0, "S"), (1, 2, "N"), (0, 1, "W")],
    "Junction_Fork": [(1, 0, "S"), (2, 1, "E"), (0, 1, "W")],
    "Intersection_Cross": [(1, 0, "S"), (1, 2, "N"), (2, 1, "E"), (0, 1, "W")],
}

PLACEMENTS = {"none": 0, "top": 1, "bottom": 2, "both": 3}
ZONE_FIELDS = {"spawnCount": int, "minDistanceFromRails": float, "minDistanceFromPassengers": float,
               "walkSpeed": float, "minWaitTime": float, "maxWaitTime": float, "wanderRadius": float,
               "gridSizedDetector": int, "collectionSpeed": float, "arcHeight": float, "shrinkSpeed": float,
               "collectionStaggerDelay": float, "baselinePopulation": float, "baselineBatchCount": float}


class MapError(Exception):
    pass


def load_catalogue(folder):
    catalogue = {}
    for file in sorted(os.listdir(folder)):
        if not file.endswith(".json"):
            continue
        with open(os.path.join(folder, file)) as f:
            data = json.load(f)
        if data.get("type") == "LevelElement":
            catalogue[data["name"]] = data
    return catalogue


def turned_ports(name, size, turns, table=None):
    ports = (RAIL_PORTS if table is None else table).get(name, [])
    w, h = size
    for _ in range(turns % 4):
        ports = [(dy, w - 1 - dx, TURN[side]) for dx, dy, side in ports]
        w, h = h, w
    return ports


def footprint(size, turns):
    w, h = size
    return (h, w) if turns in (1, 3) else (w, h)


def parse_bool(text):
    if text.lower() in ("yes", "true", "1", "on"):
        return True
    if text.lower() in ("no", "false", "0", "off"):
        return False
    raise MapError(f"expected yes or no, got '{text}'")


def parse(path, catalogue):
    settings = {"name": os.path.splitext(os.path.basename(path))[0]}
    legend = {}
    rows = []
    zones, coins = [], []
    section = "settings"
    with open(path) as f:
        lines = f.read().splitlines()
    for number, raw in enumerate(lines, 1):
        line = raw.split("#", 1)[0].rstrip()
        if not line.strip():
            continue
        where = f"{path}:{number}"
        words = line.split()
        if words[0] in ("legend", "map") and len(words) == 1:
            section = words[0]
            continue
        try:
            if section == "map":
                rows.append((where, words))
            elif section == "legend":
                if len(words) not in (2, 3):
                    raise MapError("a legend line is: symbol element [quarter turns]")
                symbol, element = words[0], words[1]
                if not re.fullmatch(r"[^\s.+0-9]", symbol):
                    raise MapError(f"symbol '{symbol}' must be one character other than '.', '+' or a digit")
                if element not in catalogue:
                    raise MapError(f"unknown element '{element}'")
                legend[symbol] = (element, int(words[2]) % 4 if len(words) == 3 else 0)
            else:
                key, args = words[0], words[1:]
                if key == "zone":
                    zones.append((where, int(args[0]), int(args[1]), args[2:]))
                elif key == "coin":
                    coins.append((where, int(args[0]), int(args[1]), args[2:]))
                else:
                    settings[key] = (where, args)
        except (MapError, ValueError, IndexError) as e:
            raise MapError(f"{where}: {e}")
    if not rows:
        raise MapError(f"{path}: no map")
    return settings, legend, rows, zones, coins


def build(path, catalogue):
    settings, legend, rows, zones, coins = parse(path, catalogue)
    errors, warnings = [], []
    width = len(rows[0][1])
    height = len(rows)
    for where, words in rows:
        if len(words) != width:
            errors.append(f"{where}: {len(words)} cells in this row, {width} in the first")
    if errors:
        raise MapError("\n".join(errors))
    n = width * height
    cells = [None] * n
    rotations = [0] * n
    overlays = [[] for _ in range(n)]  # (element, turns)
    covered = {}  # flat index -> (origin x, y, element) for multi-tile bases

    def decode(where, part):
        m = re.fullmatch(r"(.)([0-3]?)", part)
        if not m or m.group(1) not in legend:
            raise MapError(f"{where}: '{part}' is not a legend symbol")
        element, turns = legend[m.group(1)]
        return element, int(m.group(2)) if m.group(2) else turns

    for row_number, (where, words) in enumerate(rows):
        y = height - 1 - row_number
        for x, token in enumerate(words):
            if token == ".":
                continue
            parts = token.split("+")
            i = x + y * width
            try:
                if parts[0] != ".":
                    cells[i], rotations[i] = decode(where, parts[0])
                for part in parts[1:]:
                    overlays[i].append(decode(where, part))
            except MapError as e:
                errors.append(str(e))

    # Footprints of the base elements: inside the grid and over no other base.
    for i, name in enumerate(cells):
        if not name:
            continue
        x, y = i % width, i // width
        w, h = footprint(catalogue[name].get("size", [1, 1]), rotations[i])
        for dy in range(h):
            for dx in range(w):
                cx, cy = x + dx, y + dy
                if cx >= width or cy >= height:
                    errors.append(f"{name} at ({x}, {y}) reaches past the grid at ({cx}, {cy})")
                    continue
                j = cx + cy * width
                if j != i and cells[j]:
                    errors.append(f"{name} at ({x}, {y}) covers ({cx}, {cy}), which holds {cells[j]}")
                if j in covered:
                    errors.append(f"({cx}, {cy}) is covered by {covered[j][2]} at {covered[j][:2]} and {name} at ({x}, {y})")
                covered[j] = (x, y, name)

    # Rail ends: every one must meet the facing end of a neighbouring piece.
    ends = {}
    for i in range(n):
        pieces = ([(cells[i], rotations[i])] if cells[i] else []) + overlays[i]
        for name, turns in pieces:
            x, y = i % width, i // width
            size = catalogue[name].get("size", [1, 1])
            for dx, dy, side in turned_ports(name, size, turns):
                ends[(x + dx, y + dy, side)] = name
    for (x, y, side), name in sorted(ends.items()):
        ox, oy = SIDES[side]
        if (x + ox, y + oy, OPPOSITE[side]) not in ends:
            warnings.append(f"open rail end of {name} at ({x}, {y}) facing {side}")

    level = {"type": "LevelData", "name": settings["name"]}

    def setting(key, convert, field):
        if key in settings:
            where, args = settings[key]
            try:
                level[field] = convert(args[0])
            except (MapError, ValueError, IndexError, KeyError) as e:
                errors.append(f"{where}: {key}: {e}")

    if "name" in settings and isinstance(settings["name"], tuple):
        level["name"] = settings["name"][1][0]
    level["gridSizeX"], level["gridSizeY"] = width, height
    setting("goal", int, "maximumPassengers")
    setting("per_wagon", int, "passengersPerWagon")
    setting("gold", parse_bool, "isGoldRailLevel")
    setting("coins_per_wagon", int, "coinsPerWagon")
    setting("sea", lambda a: PLACEMENTS[a.lower()], "seaPlacement")
    setting("rocks", lambda a: PLACEMENTS[a.lower()], "rocksPlacement")

    scales_cell0 = None
    if "ground" in settings:
        where, args = settings["ground"]
        if args[0] not in catalogue:
            errors.append(f"{where}: unknown element '{args[0]}'")
        else:
            overlays[0].insert(0, (args[0], 0))
            scales_cell0 = [width, 1, height]

    if "train" in settings:
        where, args = settings["train"]
        try:
            name, tx, ty = args[0], int(args[1]), int(args[2])
            turns = int(args[3]) if len(args) > 3 else 0
            if name not in catalogue:
                raise MapError(f"unknown element '{name}'")
            if not (0 <= tx < width and 0 <= ty < height):
                raise MapError(f"({tx}, {ty}) is outside the {width}x{height} grid")
            level["levelTrain"], level["trainIndex"], level["trainRotation"] = name, tx + ty * width, turns
        except (MapError, ValueError, IndexError) as e:
            errors.append(f"{where}: train: {e}")
    if "skins" in settings:
        where, args = settings["skins"]
        level["forceTrainSkins"] = True
        level["forcedLocomotiveSkinIndex"], level["forcedWagonSkinIndex"] = int(args[0]), int(args[1])

    level["gridCells"] = cells
    level["gridRotations"] = rotations
    records = []
    for i in range(n):
        if not overlays[i]:
            records.append({})
            continue
        record = {"elements": [e for e, _ in overlays[i]], "rotations": [t for _, t in overlays[i]]}
        if i == 0 and scales_cell0:
            record["scales"] = [scales_cell0] + [[1, 1, 1]] * (len(overlays[i]) - 1)
        records.append(record)
    level["tileOverlays"] = records

    # Zones: 4-connected areas of passenger-zone tiles (base, or the first zone overlay of a cell).
    def is_zone(name):
        e = catalogue.get(name)
        return e is not None and e.get("category") == 3 and e.get("gamePrefab")
    zone_cover = [False] * n
    for i in range(n):
        name, turns = (cells[i], rotations[i]) if is_zone(cells[i]) else next(
            ((e, t) for e, t in overlays[i] if is_zone(e)), (None, 0))
        if cells[i] and catalogue[cells[i]].get("category") == 3 and not is_zone(cells[i]):
            continue
        if not name:
            continue
        w, h = footprint(catalogue[name].get("size", [1, 1]), turns)
        for dy in range(h):
            for dx in range(w):
                cx, cy = i % width + dx, i // width + dy
                if cx < width and cy < height:
                    zone_cover[cx + cy * width] = True
    zone_of = [-1] * n
    for seed in range(n):
        if not zone_cover[seed] or zone_of[seed] >= 0:
            continue
        stack = [seed]
        zone_of[seed] = seed
        while stack:
            c = stack.pop()
            cx, cy = c % width, c // width
            for ox, oy in SIDES.values():
                nx, ny = cx + ox, cy + oy
                if 0 <= nx < width and 0 <= ny < height:
                    j = nx + ny * width
                    if zone_cover[j] and zone_of[j] < 0:
                        zone_of[j] = seed
                        stack.append(j)
    configs = []
    for where, zx, zy, args in zones:
        i = zx + zy * width
        if not (0 <= zx < width and 0 <= zy < height) or zone_of[i] < 0:
            errors.append(f"{where}: ({zx}, {zy}) is not part of a passenger zone")
            continue
        config = {"zoneID": f"Zone_ID_{zone_of[i]}"}
        for arg in args:
            key, _, value = arg.partition("=")
            if key not in ZONE_FIELDS:
                errors.append(f"{where}: unknown zone setting '{key}'")
                continue
            config[key] = ZONE_FIELDS[key](value)
        configs.append(config)
    if configs:
        level["zoneConfigs"] = configs

    coin_configs = []
    for where, cx, cy, args in coins:
        if not (0 <= cx < width and 0 <= cy < height):
            errors.append(f"{where}: coin ({cx}, {cy}) is outside the grid")
            continue
        i = cx + cy * width
        config = {"gridIndex": i, "isOverlay": False}
        for arg in args:
            key, _, value = arg.partition("=")
            if key == "overlay":
                config["isOverlay"] = True
            elif key == "fill":
                config["fillAmount"] = int(value)
            elif key == "offset":
                config["positionOffset"] = [float(v) for v in value.split(",")]
            else:
                errors.append(f"{where}: unknown coin setting '{key}'")
        holder = [e for e, _ in overlays[i]] if config["isOverlay"] else [cells[i]]
        if not any(name and catalogue[name].get("category") == 6 for name in holder):
            errors.append(f"{where}: no coin {'overlay' if config['isOverlay'] else 'base'} on ({cx}, {cy})")
        coin_configs.append(config)
    if coin_configs:
        level["coinConfigs"] = coin_configs

    if errors:
        raise MapError("\n".join(errors))
    board = Board(width, height, cells, rotations, overlays, catalogue, level, zone_of)
    return level, warnings, board



# Paths through the track pieces that hold stoppers, by local rail-end index (RAIL_PORTS order): for each end
# a train enters by, the ends it may leave by, keyed by the swipe that picks them. A junction's other ends lead
# back along the drawn track to its entry.
STOPPER_PATHS = {
    "Junction_3Way": {0: {"F": 1, "R": 2, "L": 3}, 1: {"F": 0}, 2: {"L": 0}, 3: {"R": 0}},
    "Junction_ForwardRight": {0: {"F": 1, "R": 2}, 1: {"F": 0}, 2: {"L": 0}},
    "Junction_ForwardLeft": {0: {"F": 1, "L": 2}, 1: {"F": 0}, 2: {"R": 0}},
    "Junction_Fork": {0: {"R": 1, "L": 2}, 1: {"L": 0}, 2: {"R": 0}},
    "Intersection_Cross": {0: {"F": 1, "R": 2}, 1: {"F": 0, "R": 3}, 2: {"F": 3, "R": 1}, 3: {"F": 2, "R": 0}},
}
BRIDGE = "Rail_Bridge"
RIVER_PORTS = {"River_Straight": [(0, 0, "N"), (0, 0, "S")], "River_Corner": [(0, 0, "S"), (0, 0, "E")]}
HEADING = {0: "N", 1: "E", 2: "S", 3: "W"}


def port_point(x, y, side):
    return {"N": (x + 0.5, y + 1.0), "S": (x + 0.5, y), "E": (x + 1.0, y + 0.5), "W": (x, y + 0.5)}[side]


def path_samples(a, b, step=0.25):
    """Points along the track from rail end a to rail end b (world (x, y, side) each): a line or a quarter arc."""
    (ax, ay), (bx, by) = port_point(*a), port_point(*b)
    if OPPOSITE[a[2]] == b[2]:
        n = max(1, int(round(abs(bx - ax + by - ay) / step)))
        return [(ax + (bx - ax) * i / n, ay + (by - ay) * i / n) for i in range(n + 1)], abs(bx - ax) + abs(by - ay)
    import math
    cx, cy = (bx, ay) if a[2] in ("N", "S") else (ax, by)
    r = abs(bx - ax)
    a0, a1 = math.atan2(ay - cy, ax - cx), math.atan2(by - cy, bx - cx)
    if a1 - a0 > math.pi:
        a1 -= 2 * math.pi
    if a0 - a1 > math.pi:
        a1 += 2 * math.pi
    length = abs(a1 - a0) * r
    n = max(2, int(round(length / step)))
    return [(cx + r * math.cos(a0 + (a1 - a0) * i / n), cy + r * math.sin(a0 + (a1 - a0) * i / n)) for i in range(n + 1)], length


class Board:
    """The built map as the train sees it: rail ends, the stoppers' paths, the zones and the rivers."""

    def __init__(self, width, height, cells, rotations, overlays, catalogue, level, zone_of):
        self.width, self.height, self.catalogue, self.level = width, height, catalogue, level
        self.cells, self.rotations, self.overlays, self.zone_of = cells, rotations, overlays, zone_of
        self.pieces = []  # (name, x, y, [world rail ends])
        self.port_owner = {}
        for i in range(width * height):
            stack = ([(cells[i], rotations[i])] if cells[i] else []) + overlays[i]
            for name, turns in stack:
                if name not in RAIL_PORTS:
                    continue
                ports = turned_ports(name, catalogue[name].get("size", [1, 1]), turns)
                x, y = i % width, i // width
                world = [(x + dx, y + dy, side) for dx, dy, side in ports]
                for k, end in enumerate(world):
                    self.port_owner[end] = (len(self.pieces), k)
                self.pieces.append((name, x, y, world))

    def stopper_paths(self, piece):
        return STOPPER_PATHS.get(self.pieces[piece][0], {})

    def follow(self, end):
        """From a rail end a train leaves by, along plain track to the next stopper: (stopper state or None,
        problem or None, points, length, plain pieces passed)."""
        points, length, passed = [], 0.0, []
        for _ in range(4 * len(self.pieces) + 4):
            x, y, side = end
            ox, oy = SIDES[side]
            entry = (x + ox, y + oy, OPPOSITE[side])
            if entry not in self.port_owner:
                return None, f"the track ends at ({x}, {y}) facing {side}", points, length, passed
            piece, k = self.port_owner[entry]
            name = self.pieces[piece][0]
            if name in STOPPER_PATHS:
                if k in self.stopper_paths(piece):
                    return (piece, k), None, points, length, passed
                px, py = self.pieces[piece][1:3]
                return None, f"a train runs into {name} at ({px}, {py}) by a side without a stopper", points, length, passed
            ends = self.pieces[piece][3]
            end = ends[1 - k]
            pts, l = path_samples(entry, end)
            points += pts
            length += l
            passed.append(piece)
        return None, "the track is a closed loop without a stopper", points, length, passed

    def leave(self, state, choice):
        piece, k = state
        ends = self.pieces[piece][3]
        out = ends[self.stopper_paths(piece)[k][choice]]
        pts, l = path_samples(ends[k], out)
        nxt, problem, more, l2, passed = self.follow(out)
        return nxt, problem, pts + more, l + l2, passed

    def start(self):
        level = self.level
        if "trainIndex" not in level:
            return None, "no train", [], 0.0, []
        i = level["trainIndex"]
        x, y, heading = i % self.width, i // self.width, HEADING[level.get("trainRotation", 0) % 4]
        for piece, (name, px, py, ends) in enumerate(self.pieces):
            if (px, py) == (x, y) and name not in STOPPER_PATHS:
                if name not in ("Rail_Straight", BRIDGE):
                    # The game steers a train standing on a bend to whichever rail point it finds first, not by
                    # its heading, so the route checked here would not be the one played.
                    return None, f"the train at ({x}, {y}) stands on {name}: start it on a straight", [], 0.0, []
                for end in ends:
                    if end[2] == heading:
                        return self.follow(end)
        return None, f"the train at ({x}, {y}) does not stand on a plain rail heading {heading}", [], 0.0, []

    def explore(self):
        """Every stopper a train can reach and where each of its choices leads."""
        errors = []
        first, problem, *_ = self.start()
        if problem:
            return None, {}, [f"from the start: {problem}"]
        graph, todo = {}, [first]
        while todo:
            state = todo.pop()
            if state in graph:
                continue
            graph[state] = {}
            for choice in self.stopper_paths(state[0])[state[1]]:
                nxt, problem, points, length, passed = self.leave(state, choice)
                name, px, py = self.pieces[state[0]][:3]
                if problem:
                    errors.append(f"{name} at ({px}, {py}), entered by its {self.pieces[state[0]][3][state[1]][2]} side, "
                                  f"choice {choice}: {problem}")
                    continue
                graph[state][choice] = (nxt, points, length, passed)
                todo.append(nxt)
        return first, graph, errors

    def describe(self, state):
        name, x, y, ends = self.pieces[state[0]]
        return f"{name}({x},{y}) from {ends[state[1]][2]}"

    def rail_points(self, piece):
        """Where the pieces' always-active rail points lie: plain track's points, junction stoppers."""
        name, x, y, ends = self.pieces[piece]
        if name in STOPPER_PATHS:
            return [(port_point(*ends[k]), k) for k in self.stopper_paths(piece)]
        pts, _ = path_samples(ends[0], ends[1], 0.5)
        return [(p, None) for p in pts]

    def zones(self):
        groups = {}
        for i, z in enumerate(self.zone_of):
            if z >= 0:
                groups.setdefault(z, []).append(i)
        configs = {c["zoneID"]: c for c in self.level.get("zoneConfigs", [])}
        for seed, members in sorted(groups.items()):
            xs = [i % self.width for i in members]
            ys = [i // self.width for i in members]
            yield seed, (min(xs), min(ys), max(xs) + 1, max(ys) + 1), configs.get(f"Zone_ID_{seed}", {})

    @staticmethod
    def sides_of(box, band, point):
        x0, y0, x1, y1 = box
        cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
        px, py = point[0] - cx, point[1] - cy
        found = []
        eps = 1e-6
        if hx - eps <= abs(px) <= hx + band + eps and abs(py) <= hy + eps:
            found.append("Right" if px >= 0 else "Left")
        if abs(px) <= hx + eps and hy - eps <= abs(py) <= hy + band + eps:
            found.append("Top" if py >= 0 else "Bottom")
        return found


def check_board(board):
    """The play checks: errors that make a level unplayable or broken to look at, and a short report."""
    errors, report = [], []
    level = board.level
    first, graph, problems = board.explore()
    errors += problems
    if first is None:
        return errors, report, first, graph  # nothing further can be checked without a route
    travelled_plain, reached_stoppers = set(), set(graph)
    for state, choices in graph.items():
        for nxt, points, length, passed in choices.values():
            travelled_plain.update(passed)
    for piece, (name, x, y, ends) in enumerate(board.pieces):
        if name in STOPPER_PATHS and not any(s[0] == piece for s in graph):
            errors.append(f"{name} at ({x}, {y}) is never reached by the train")
    if graph and not any(len(c) > 1 for c in graph.values()):
        errors.append("the train never has a choice to make")
    # A path through a junction ends a little past its exit, where a straight's first point lies ahead; a curve's
    # first points lie there already and the hand-over would skip them.
    for name, x, y, ends in board.pieces:
        if name not in STOPPER_PATHS:
            continue
        for ex, ey, side in ends:
            ox, oy = SIDES[side]
            beyond = board.port_owner.get((ex + ox, ey + oy, OPPOSITE[side]))
            if beyond and board.pieces[beyond[0]][0] not in ("Rail_Straight", BRIDGE):
                other = board.pieces[beyond[0]]
                errors.append(f"{name} at ({x}, {y}) meets {other[0]} at ({other[1]}, {other[2]}) facing {side}: "
                              "a junction's ends lead on to a straight")

    # Zones: which sides see rails, and whether a train passes them.
    gold = level.get("isGoldRailLevel", False)
    capacity = 0.0
    for seed, box, config in board.zones():
        band = config.get("gridSizedDetector", 1)
        eligible, passed = set(), set()
        for piece in range(len(board.pieces)):
            for point, k in board.rail_points(piece):
                for side in Board.sides_of(box, band, point):
                    eligible.add(side)
                    on_route = (piece, k) in reached_stoppers if k is not None else piece in travelled_plain
                    if on_route:
                        passed.add(side)
        count = config.get("spawnCount", 8)
        where = f"zone at ({box[0]}, {box[1]}) of {box[2] - box[0]}x{box[3] - box[1]}"
        if gold:
            continue
        if not eligible:
            errors.append(f"{where}: no rail beside any side, its passengers can never board")
            continue
        stranded = eligible - passed
        if stranded:
            errors.append(f"{where}: the train never passes its {', '.join(sorted(stranded))} side")
        capacity += count * len(passed) / len(eligible)
        area = (box[2] - box[0]) * (box[3] - box[1])
        if count > 3 * area or count < area / 3:
            errors.append(f"{where}: {count} passengers do not fit {area} tiles")
        report.append(f"{where}: {count} passengers, sides {', '.join(sorted(eligible))}")
    goal = level.get("maximumPassengers", 0)
    if gold:
        capacity = sum(c.get("fillAmount", 1) for c in level.get("coinConfigs", []))
    if goal > capacity:
        errors.append(f"goal {goal} is more than the {capacity:g} {'coin fills' if gold else 'passengers'} a train can collect")
    report.append(f"goal {goal}, collectable {capacity:g}")

    # Rivers: every end meets the next piece or the shore of a sea; rails cross them on bridges.
    sea = level.get("seaPlacement", 0)
    for i, name in enumerate(board.cells):
        if name not in RIVER_PORTS:
            continue
        x, y = i % board.width, i // board.width
        ends = [(x + dx, y + dy, s) for dx, dy, s in turned_ports(name, [1, 1], board.rotations[i], RIVER_PORTS)]
        for ex, ey, side in ends:
            ox, oy = SIDES[side]
            nx, ny = ex + ox, ey + oy
            if not (0 <= nx < board.width and 0 <= ny < board.height):
                shore = (side == "S" and sea in (2, 3)) or (side == "N" and sea in (1, 3))
                if not shore:
                    errors.append(f"river at ({x}, {y}) runs off the board facing {side} where no sea lies")
                continue
            j = nx + ny * board.width
            other = board.cells[j]
            if other not in RIVER_PORTS or (nx, ny, OPPOSITE[side]) not in [
                    (nx + dx, ny + dy, s) for dx, dy, s in turned_ports(other, [1, 1], board.rotations[j], RIVER_PORTS)]:
                errors.append(f"river at ({x}, {y}) breaks off facing {side}")
        flow = {s for _, _, s in ends}
        for over, turns in board.overlays[i]:
            if over == BRIDGE and name == "River_Straight":
                bridge = {s for _, _, s in turned_ports("Rail_Straight", [1, 1], turns)}
                if bridge & flow:
                    errors.append(f"bridge at ({x}, {y}) runs along the river instead of across it")
            else:
                errors.append(f"{over} at ({x}, {y}) stands in the river" + ("" if over != BRIDGE else " bend"))
    for i in range(board.width * board.height):
        if board.cells[i] not in RIVER_PORTS and any(o == BRIDGE for o, _ in board.overlays[i]) or board.cells[i] == BRIDGE:
            errors.append(f"bridge at ({i % board.width}, {i // board.width}) has no river under it")
    rocks = level.get("rocksPlacement", 0)
    if rocks & sea:
        errors.append("rocks are placed at an edge where the sea lies: they would stand in the water")
    report.append(f"{len(graph)} stopper states reachable")
    return errors, report, first, graph


def car_lengths(templates):
    """Lengths of the locomotive model and the wagon, from their templates' boxes (unturned parts)."""
    def extent(name):
        with open(os.path.join(templates, name + ".json")) as f:
            root = json.load(f)["root"]
        lo, hi = [], []
        def walk(node, z):
            z += node.get("position", [0, 0, 0])[2]
            for c in node.get("components", []):
                if c["type"] == "MeshFilter":
                    lo.append(z - c["size"][2] / 2)
                    hi.append(z + c["size"][2] / 2)
            for child in node.get("children", []):
                walk(child, z)
        walk(root, 0.0)
        return max(hi) - min(lo)
    return extent("Loco_Model_Classic"), extent("Wagon_Classic")


def train_length(wagons, loco, wagon, gap=0.1):
    """From the front sensor's reach back to the last wagon's end."""
    if wagons <= 0:
        return 0.35 + loco / 2
    return 0.35 + loco / 2 + wagons * (wagon + gap)


def drive(board, first, graph, choices, legs):
    """The route a table of choices drives: its legs, and the shortest stretch after which it comes back to a
    point it passed (the longest train that can run it without meeting its tail)."""
    state, route, samples, odometer = first, [], [], 0.0
    for leg in range(legs):
        if state not in graph:
            break
        options = graph[state]
        choice = choices[leg % len(choices)]
        if choice not in options:
            route.append(f"{board.describe(state)}: no choice {choice}")
            break
        nxt, points, length, _ = options[choice]
        for i, p in enumerate(points):
            samples.append((p, odometer + length * i / max(1, len(points) - 1)))
        odometer += length
        route.append(f"{board.describe(state)} {choice} {length:.1f}")
        state = nxt
    last_seen, shortest = {}, float("inf")
    for (x, y), s in samples:
        key = (round(x * 4), round(y * 4))
        for kx in (key[0] - 1, key[0], key[0] + 1):
            for ky in (key[1] - 1, key[1], key[1] + 1):
                seen = last_seen.get((kx, ky))
                if seen is not None and s - seen > 1.5 and abs(kx - key[0]) + abs(ky - key[1]) <= 1:
                    shortest = min(shortest, s - seen)
        last_seen[key] = s
    return route, shortest


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map")
    parser.add_argument("-o", "--output")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--elements", default=os.path.join(here, "..", "assets", "elements"))
    parser.add_argument("--templates", default=os.path.join(here, "..", "assets", "templates", "level"))
    parser.add_argument("--strict", action="store_true", help="treat warnings (open rail ends) as errors")
    parser.add_argument("--route", help="choices at successive stoppers (F, R, L; cycled): print the route driven")
    parser.add_argument("--legs", type=int, default=40, help="legs of --route to drive")
    args = parser.parse_args()
    try:
        level, warnings, board = build(args.map, load_catalogue(args.elements))
    except MapError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    for w in warnings:
        print(f"warning: {args.map}: {w}", file=sys.stderr)
    errors, report, first, graph = check_board(board)
    for e in errors:
        print(f"error: {args.map}: {e}", file=sys.stderr)
    if args.route:
        route, shortest = drive(board, first, graph, args.route, args.legs)
        loco, wagon = car_lengths(args.templates)
        per_wagon = max(1, level.get("passengersPerWagon", 3))
        goal = level.get("maximumPassengers", 0)
        print("\n".join(route))
        print(f"comes back to its own track after {shortest:.1f}; train at goal "
              f"({goal // per_wagon} wagons) {train_length(goal // per_wagon, loco, wagon):.1f} long")
        print("\n".join(report))
        return 0
    if errors or (warnings and args.strict):
        return 1
    text = json.dumps(level, separators=(",", ":"))
    if args.output:
        with open(args.output, "w") as f:
            f.write(text + "\n")
    else:
        print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
