#!/usr/bin/env python3
"""Gives every rail end of a junction template a stopper, so that a train may enter a junction by any end.

    python3 tools/junction_stoppers.py assets/templates/level/Junction_*.json

A junction as authored halts a train only at its entry (the -Z end, stopper "J"). A train that arrives at one
of its other ends finds no stopper and runs on past the drawn track. This adds, for each other end, a stopper
facing into the junction whose paths follow the drawn track back to the entry (forward along the straight, a
left or right turn along a curve), and an IntersectionManager that lists all of the junction's stoppers, so
that a train crossing the junction ignores the stoppers at its far ends, as at a crossing. Every path's last
point lies past the stopper at its exit (a point on a stopper is switched off when the path is taken, and the
turn would end short of the track beyond). Running it again changes nothing.
"""
import copy
import math
import sys

from template_files import rewrite

# End name -> (position, yaw of a stopper there facing into the junction).
ENDS = {"N": ((0.0, 1.5), 180), "E": ((1.5, 0.0), 270), "W": ((-1.5, 0.0), 90)}
EDGE, PAST_EDGE = 1.5, 1.85  # a junction's rail ends, and where a path hands over to the next tile
ARROWS = {"Forward": ([0, 0.35, 1.0], [90, 0, 0]), "Right": ([0.75, 0.35, 0.35], [90, 90, 0]),
          "Left": ([-0.75, 0.35, 0.35], [90, -90, 0])}  # as tools/stopper_markers.py places them
CURVE = [(0.0734, -1.0365), (0.2865, -0.6183), (0.6183, -0.2865), (1.0365, -0.0734)]  # the entry's right turn


def rail(name, x, z, kind):
    return {"name": name, "position": [round(x, 4), 0, round(z, 4)],
            "components": [{"type": "Rails", "railType": kind}, {"type": "SphereCollider", "isTrigger": True, "radius": 0.15}]}


def path_back(end):
    """Rail points from a stopper at `end` back to the entry, nearest the stopper first: (swipe, points)."""
    if end == "N":
        return "Forward", [(0.0, z, 0) for z in (1.0, 0.5, 0.0, -0.5, -1.0, -PAST_EDGE)]
    sign = 1.0 if end == "E" else -1.0
    points = [(sign * x, z, 2) for x, z in reversed(CURVE)] + [(0.0, -PAST_EDGE, 0)]
    # From the east end the track bends to the train's left; from the west end to its right.
    return ("Left" if end == "E" else "Right"), points


def ends_of(root):
    """The ends the junction's drawn paths leave by, from the entry stopper's path groups."""
    found = set()
    for child in root["children"]:
        if child["name"] in ("J_PathForward",):
            found.add("N")
        if child["name"] == "J_PathRight":
            found.add("E")
        if child["name"] == "J_PathLeft":
            found.add("W")
    return sorted(found)


def end_paths_past_stoppers(root):
    """Moves each path's last point from the exit stopper at the junction's edge to just past it."""
    moved = False
    for child in root["children"]:
        if "_Path" not in child["name"] or not child.get("children"):
            continue
        position = child["children"][-1]["position"]
        for axis in (0, 2):
            if abs(abs(position[axis]) - EDGE) < 1e-6:
                position[axis] = math.copysign(PAST_EDGE, position[axis])
                moved = True
    return moved


def add_stoppers(template):
    root = template["root"]
    if any(c["type"] == "IntersectionManager" for c in root.get("components", [])):
        return end_paths_past_stoppers(root)
    entry = next(c for c in root["children"] if c["name"] == "J_Stopper")
    indicators = {k["name"]: k for k in entry["children"]}
    stoppers = ["#" + entry["id"]]
    for end in ends_of(root):
        (x, z), yaw = ENDS[end]
        swipe, points = path_back(end)
        sid = "M" + end
        path = {"name": f"{end}_Path{swipe}", "position": [0, 0, 0], "id": sid + "p",
                "children": [rail(f"{end}{swipe[0]}{i + 1}", px, pz, kind) for i, (px, pz, kind) in enumerate(points)]}
        arrow = copy.deepcopy(indicators["ArrowForward"])
        arrow["name"], arrow["id"] = "Arrow" + swipe, sid + "a"
        arrow["position"], arrow["rotation"] = ARROWS[swipe]
        big, small, base = (copy.deepcopy(indicators[n]) for n in ("BigCircle", "SmallCircle", "Base"))
        big["id"], small["id"] = sid + "big", sid + "small"
        stopper = {"name": f"{end}_Stopper", "position": [x, 0, z], "rotation": [0, yaw, 0], "id": sid,
                   "components": [{"type": "Rails", "railType": 1, "bigCircle": "#" + big["id"],
                                   "smallCircle": "#" + small["id"], "path" + swipe: "#" + path["id"],
                                   "arrow" + swipe: "#" + arrow["id"]},
                                  {"type": "SphereCollider", "isTrigger": True, "radius": 0.15}],
                   "children": [big, small, arrow, base]}
        root["children"] += [stopper, path]
        stoppers.append("#" + sid)
    root.setdefault("components", []).append({"type": "IntersectionManager", "intersectionStoppers": stoppers})
    end_paths_past_stoppers(root)
    return True


def main():
    return rewrite(sys.argv[1:], add_stoppers, "stoppers and path ends updated")

if __name__ == "__main__":
    sys.exit(main())
