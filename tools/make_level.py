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
    train     Train_Classic 5 3 0 element, x, y, quarter turns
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


def turned_ports(name, size, turns):
    ports = RAIL_PORTS.get(name, [])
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
    return level, warnings


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map")
    parser.add_argument("-o", "--output")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--elements", default=os.path.join(here, "..", "assets", "elements"))
    parser.add_argument("--strict", action="store_true", help="treat warnings (open rail ends) as errors")
    args = parser.parse_args()
    try:
        level, warnings = build(args.map, load_catalogue(args.elements))
    except MapError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    for w in warnings:
        print(f"warning: {args.map}: {w}", file=sys.stderr)
    if warnings and args.strict:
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
