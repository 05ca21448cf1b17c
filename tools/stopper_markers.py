#!/usr/bin/env python3
"""Sizes and places the arrows of every stopper of the rail templates and gives every marker a dark outline, so
that the way on reads at a glance (a swipe down the screen included) and the white discs and arrows read on
every ground colour the presets paint, the snow's white included.

    python3 tools/stopper_markers.py assets/templates/level/*.json

Each arrow cone gets ARROW_SIZE and its place in ARROW_PLACES, clear of the locomotive's nose and of the small
disc it halts on. Each disc (BigCircle, SmallCircle) gets a slightly wider, thinner dark disc just beneath its
top face; each arrow a slightly larger dark cone just behind it (away from the camera above). The outline is a
child of its marker, so it shows, hides, pulses and bounces with it. Running it again changes nothing.
"""
import sys

from template_files import rewrite

MATERIAL = "Mat_MarkerOutline"
ARROW_SIZE = [0.45, 0.6, 0.45]
ARROW_PLACES = {"ArrowForward": [0, 0.35, 1.0], "ArrowRight": [0.75, 0.35, 0.35], "ArrowLeft": [-0.75, 0.35, 0.35]}
DISC_RIM = 0.12  # added to a disc's diameter
ARROW_GROWTH = (1.4, 1.2, 1.4)  # the outline cone's size over the arrow's
ARROW_OFFSET = [0, -0.03, 0.05]  # back along the cone's axis and, as the arrow lies, down towards the ground


def mesh_filter(node):
    return next((c for c in node.get("components", []) if c["type"] == "MeshFilter"), None)


def outline_for(node):
    mesh = mesh_filter(node)
    if not mesh:
        return None
    size = mesh["size"]
    if node["name"] in ("BigCircle", "SmallCircle"):
        position, size = [0, -0.006, 0], [size[0] + DISC_RIM, size[1] * 0.66, size[2] + DISC_RIM]
    elif node["name"].startswith("Arrow"):
        position, size = ARROW_OFFSET, [round(s * g, 4) for s, g in zip(size, ARROW_GROWTH)]
    else:
        return None
    shape = {"type": "MeshFilter", "shape": mesh["shape"], "size": [round(s, 4) for s in size]}
    if "segments" in mesh:
        shape["segments"] = mesh["segments"]
    return {"name": "Outline", "position": position,
            "components": [shape, {"type": "MeshRenderer", "materials": [MATERIAL]}]}


def place_arrow(node):
    mesh = mesh_filter(node)
    if not mesh or node["name"] not in ARROW_PLACES:
        return False
    before = (list(mesh["size"]), list(node["position"]))
    mesh["size"], node["position"] = list(ARROW_SIZE), list(ARROW_PLACES[node["name"]])
    return before != (mesh["size"], node["position"])


def add_outlines(node):
    changed = place_arrow(node)
    outline = outline_for(node)
    if outline:
        children = node.setdefault("children", [])
        existing = next((c for c in children if c["name"] == "Outline"), None)
        if existing != outline:
            if existing:
                children.remove(existing)
            children.append(outline)
            changed = True
    for child in node.get("children", []):
        if child["name"] != "Outline":
            changed |= add_outlines(child)
    return changed


def main():
    return rewrite(sys.argv[1:], lambda template: add_outlines(template["root"]), "stopper markers updated")

if __name__ == "__main__":
    sys.exit(main())
