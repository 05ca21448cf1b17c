#!/usr/bin/env python3
"""Writes the shop's train skins: one locomotive model and one wagon per skin, built of primitives, their
materials, the slot icons, and the two catalogues (Train_Classic, Wagon_Catalogue) in skin order.

The first three skins keep the looks they always had; later ones differ by colour and by their chimney, cab,
roof and boiler, so each reads at a glance in a shop slot. Run from the repository root:
    python3 tools/make_skins.py
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# id, body material, trim material, body colour (None: material exists already), trim colour, chimney, cab, roof, boiler
SKINS = [
    ("classic", "Mat_LocoRed", "Mat_LocoDark", None, None, "straight", "box", "flat", "round"),
    ("forest", "Mat_LocoGreen", "Mat_LocoDark", None, None, "straight", "box", "flat", "round"),
    ("midnight", "Mat_LocoBlue", "Mat_LocoDark", None, None, "straight", "box", "flat", "round"),
    ("sunset", "Mat_LocoOrange", "Mat_LocoBrown", [0.98, 0.55, 0.13], [0.42, 0.24, 0.12], "funnel", "box", "peaked", "round"),
    ("lemon", "Mat_LocoYellow", "Mat_LocoDark", [0.98, 0.86, 0.2], None, "tall", "tall", "flat", "round"),
    ("lagoon", "Mat_LocoTeal", "Mat_LocoWhite", [0.1, 0.7, 0.7], [0.95, 0.95, 0.92], "short", "box", "dome", "capsule"),
    ("royal", "Mat_LocoPurple", "Mat_Gold", [0.5, 0.22, 0.75], None, "double", "box", "peaked", "round"),
    ("candy", "Mat_LocoPink", "Mat_LocoWhite", [0.98, 0.5, 0.72], [0.95, 0.95, 0.92], "funnel", "tall", "dome", "capsule"),
    ("diesel", "Mat_LocoSteel", "Mat_LocoYellow", [0.6, 0.64, 0.68], [0.98, 0.86, 0.2], "none", "long", "flat", "box"),
    ("arctic", "Mat_LocoWhite", "Mat_LocoBlue", [0.95, 0.95, 0.92], None, "short", "long", "dome", "box"),
    ("coal", "Mat_LocoBlack", "Mat_LocoRed", [0.1, 0.1, 0.12], None, "tall", "box", "peaked", "round"),
    ("lime", "Mat_LocoLime", "Mat_LocoBrown", [0.6, 0.88, 0.2], [0.42, 0.24, 0.12], "double", "tall", "flat", "capsule"),
]
WINDOW, DARK = "Mat_Window", "Mat_LocoDark"


def part(name, shape, size, pos, material, rotation=None, segments=None):
    filt = {"type": "MeshFilter", "shape": shape, "size": size}
    if segments:
        filt["segments"] = segments
    obj = {"name": name, "position": pos, "components": [filt, {"type": "MeshRenderer", "materials": [material]}]}
    if rotation:
        obj["rotation"] = rotation
    return obj


BOX, CYL, SPHERE, CAPSULE, CONE = 0, 1, 2, 3, 4


def chimney(kind, trim):
    if kind == "none":
        return [part("Horn", BOX, [0.12, 0.06, 0.12], [0, 0.52, 0.3], trim)]
    if kind == "funnel":
        return [part("Chimney", CONE, [0.24, 0.26, 0.24], [0, 0.7, 0.34], trim, rotation=[180, 0, 0], segments=12)]
    if kind == "tall":
        return [part("Chimney", CYL, [0.12, 0.44, 0.12], [0, 0.77, 0.34], trim, segments=10)]
    if kind == "short":
        return [part("Chimney", CYL, [0.18, 0.14, 0.18], [0, 0.62, 0.34], trim, segments=10)]
    if kind == "double":
        return [part("Chimney", CYL, [0.1, 0.28, 0.1], [0.09, 0.69, 0.34], trim, segments=8),
                part("ChimneyB", CYL, [0.1, 0.28, 0.1], [-0.09, 0.69, 0.34], trim, segments=8)]
    return [part("Chimney", CYL, [0.14, 0.26, 0.14], [0, 0.68, 0.34], trim, segments=10)]


def cab(kind, body):
    if kind == "tall":
        return part("Cabin", BOX, [0.52, 0.5, 0.3], [0, 0.7, -0.22], body), 0.97, -0.22
    if kind == "long":
        return part("Cabin", BOX, [0.52, 0.3, 0.5], [0, 0.6, -0.12], body), 0.77, -0.12
    return part("Cabin", BOX, [0.52, 0.34, 0.3], [0, 0.62, -0.22], body), 0.81, -0.22


def roof(kind, trim, y, z):
    if kind == "dome":
        return part("Roof", SPHERE, [0.56, 0.2, 0.4], [0, y, z], trim, segments=12)
    if kind == "peaked":
        return part("Roof", BOX, [0.42, 0.42, 0.38], [0, y + 0.02, z], trim, rotation=[0, 0, 45])
    return part("Roof", BOX, [0.6, 0.05, 0.38], [0, y, z], trim)


def boiler(kind, trim):
    if kind == "capsule":
        return part("Boiler", CAPSULE, [0.36, 0.56, 0.36], [0, 0.42, 0.2], trim, rotation=[90, 0, 0], segments=12)
    if kind == "box":
        return part("Boiler", BOX, [0.44, 0.2, 0.36], [0, 0.42, 0.22], trim)
    return part("Boiler", CYL, [0.36, 0.5, 0.36], [0, 0.42, 0.22], trim, rotation=[90, 0, 0], segments=12)


def locomotive(name, body, trim, chim, cab_kind, roof_kind, boiler_kind):
    cabin, roof_y, cab_z = cab(cab_kind, body)
    children = [part("Body", BOX, [0.5, 0.34, 0.7], [0, 0.3, 0.05], body), cabin, roof(roof_kind, trim, roof_y, cab_z),
                part("Window", BOX, [0.54, 0.14, 0.16], [0, cabin["position"][1] + 0.02, cab_z + 0.04], WINDOW),
                boiler(boiler_kind, trim if boiler_kind != "round" else DARK)]
    children += chimney(chim, trim)
    children += [part("WheelsFront", CYL, [0.2, 0.56, 0.2], [0, 0.1, 0.22], DARK, rotation=[0, 0, 90], segments=10),
                 part("WheelsBack", CYL, [0.2, 0.56, 0.2], [0, 0.1, -0.2], DARK, rotation=[0, 0, 90], segments=10)]
    return {"type": "Template", "name": name, "root": {"name": name, "position": [0, 0, 0], "children": children}}


def wagon(name, body, trim, roof_kind):
    roof_part = {"dome": part("Roof", SPHERE, [0.56, 0.18, 0.8], [0, 0.56, 0], trim, segments=12),
                 "peaked": part("Roof", BOX, [0.4, 0.4, 0.78], [0, 0.54, 0], trim, rotation=[0, 0, 45])}.get(
        roof_kind, part("Roof", BOX, [0.56, 0.05, 0.78], [0, 0.56, 0], trim))
    model = [part("Body", BOX, [0.5, 0.4, 0.72], [0, 0.33, 0], body), roof_part,
             part("WindowL", BOX, [0.52, 0.12, 0.5], [0, 0.4, 0], WINDOW),
             part("WheelsFront", CYL, [0.18, 0.56, 0.18], [0, 0.09, 0.22], DARK, rotation=[0, 0, 90], segments=10),
             part("WheelsBack", CYL, [0.18, 0.56, 0.18], [0, 0.09, -0.22], DARK, rotation=[0, 0, 90], segments=10)]
    return {"type": "Template", "name": name, "root": {
        "name": name, "position": [0, 0, 0], "children": [{"name": "Model", "position": [0, 0, 0], "children": model}],
        "tag": "Train", "components": [{"type": "WagonController"},
                                       {"type": "BoxCollider", "isTrigger": True, "center": [0, 0.3, 0],
                                        "size": [0.5, 0.5, 0.72]}]}}


def material(name, colour):
    return {"type": "Material", "name": name, "shader": "Lit",
            "colors": [{"name": "_BaseColor", "value": colour + [1]}]}


def material_colour(name):
    with open(os.path.join(ROOT, "materials", name + ".json")) as f:
        return json.load(f)["colors"][0]["value"]


def sprite(name, shape, colour, corner=0):
    s = {"type": "Sprite", "name": name, "shape": shape, "color": colour}
    if corner:
        s["cornerRadius"] = corner
    return s


def write(folder, name, data):
    path = os.path.join(ROOT, folder, name + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def title(skin_id):
    return skin_id[0].upper() + skin_id[1:]


def main():
    for _, body, trim, body_colour, trim_colour, *_ in SKINS:
        if body_colour:
            write("materials", body, material(body, body_colour))
        if trim_colour:
            write("materials", trim, material(trim, trim_colour))
    train_skins, wagon_skins = [], []
    for skin_id, body, trim, _, _, chim, cab_kind, roof_kind, boiler_kind in SKINS:
        loco_name, wagon_name = "Loco_Model_" + title(skin_id), "Wagon_" + title(skin_id)
        write("templates/level", loco_name, locomotive(loco_name, body, trim, chim, cab_kind, roof_kind, boiler_kind))
        write("templates/level", wagon_name, wagon(wagon_name, body, trim, roof_kind))
        write("sprites", "Icon_Skin_" + title(skin_id), sprite("Icon_Skin_" + title(skin_id), 1, material_colour(body) , 18))
        train_skins.append({"id": skin_id, "modelPrefab": loco_name})
        wagon_skins.append({"id": skin_id, "wagonPrefab": wagon_name})
    # The gold wagon is picked by its flag, never by a skin index, so it follows the skins.
    wagon_skins.append({"id": "gold", "wagonPrefab": "Wagon_Gold", "isGoldRailWagon": True})
    write("elements", "Train_Classic", {"type": "LevelElement", "name": "Train_Classic", "category": 1,
                                        "gamePrefab": "Locomotive", "trainSkins": train_skins})
    write("elements", "Wagon_Catalogue", {"type": "LevelElement", "name": "Wagon_Catalogue", "category": 5,
                                          "hideInLevelEditor": True, "wagonSkins": wagon_skins})
    # The station shows the icons in skin order.
    station_path = os.path.join(ROOT, "templates", "ui", "UI_Station.json")
    with open(station_path) as f:
        station = json.load(f)
    for component in station["root"]["components"]:
        if component["type"] == "StationManager":
            component["skinIcons"] = ["Icon_Skin_" + title(skin[0]) for skin in SKINS]
    write("templates/ui", "UI_Station", station)
    # Slot and page-dot states of the station.
    write("sprites", "Station_Slot_Locked", sprite("Station_Slot_Locked", 1, [0.36, 0.4, 0.5, 1], 28))
    write("sprites", "Station_Slot_Opened", sprite("Station_Slot_Opened", 1, [0.98, 0.96, 0.9, 1], 28))
    write("sprites", "Station_Slot_Selected", sprite("Station_Slot_Selected", 1, [1.0, 0.78, 0.2, 1], 28))
    write("sprites", "Station_Dot_Active", sprite("Station_Dot_Active", 2, [1, 1, 1, 1]))
    write("sprites", "Station_Dot_Inactive", sprite("Station_Dot_Inactive", 2, [1, 1, 1, 0.4]))


if __name__ == "__main__":
    main()
