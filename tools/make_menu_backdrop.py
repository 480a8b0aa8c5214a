#!/usr/bin/env python3
"""The farm that turns behind the main menu's buttons: a yard with a barn and
silos, a few fields, fences, bales, trees and a parked tractor, seen by a
camera that circles it slowly. Built from the levels' own scenery and models.

    python3 tools/make_menu_backdrop.py          # rewrites content/templates/MenuBackdrop.json
    python3 tools/make_menu_backdrop.py --check  # exits 1 if it is stale

The menu shows it only while its main panel is open; the garage keeps the
default view of its showroom. Nothing here collides: the menu has no physics to
pay for, so the scenery's invisible "...Solid" boxes are left out. It is kept
small (about 100 parts, no sun shadows): the menu is drawn on phones that must stay cool.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import content_models  # noqa: E402
import content_scenery as scenery  # noqa: E402
import generated  # noqa: E402
from scene_dict import obj, vec  # noqa: E402

OUT = os.path.join(generated.ROOT, "content", "templates", "MenuBackdrop.json")

# One turn in two minutes: slow enough to read as a view, not a ride.
DEGREES_PER_SECOND = 3.0
# The camera's place on its circle round the yard, and where it looks.
CAMERA_DISTANCE = 36.0
CAMERA_HEIGHT = 12.0
CAMERA_PITCH = 17.0


def without_solids(parts):
    """The parts with every collider holder dropped, at any depth."""
    out = []
    for p in parts:
        if p["name"].endswith("Solid"):
            continue
        q = dict(p)
        if "children" in p:
            q["children"] = without_solids(p["children"])
        out.append(q)
    return out


def farm():
    """The yard at the circle's centre with fields and trees round it."""
    parts = [
        scenery.ground_look("Meadow", "grass", (1, 1, 1), (240, 240), scenery.LIFT_GROUND),
        scenery.ground_look("Yard", "soil", (0.80, 0.72, 0.60), (16, 14), scenery.LIFT_AREA, (-6, 2)),
        scenery.ground_look("Wheat", "wheat", (1, 1, 1), (16, 14), scenery.LIFT_FIELD, (12, 9)),
        scenery.ground_look("Ploughed", "ploughed", (0.9, 0.8, 0.75), (14, 12), scenery.LIFT_FIELD, (12, -8)),
        scenery.ground_look("Rows", "crop_rows", (1, 1, 1), (18, 10), scenery.LIFT_FIELD, (-4, -14)),
        scenery.ground_look("Stubble", "stubble", (1, 1, 1), (12, 16), scenery.LIFT_FIELD, (-20, 14)),
        scenery.barn("Barn", (-9, 5), 160),
    ]
    parts += scenery.silo("Silo", (-13, -2), 9.0, 1.8)
    parts += scenery.hay_bale("Bale0", (-1, 7), 20) + scenery.hay_bale("Bale1", (0.5, 8.8), -10)
    parts += scenery.hay_bale("Bale2", (-0.6, 9.9), 0, lying=False)
    parts += scenery.fence("FenceField", (4, 1.5), (20, 1.5), posts=4.0)
    parts += scenery.fence("FenceYard", (4, -3), (4, 16), posts=4.0)
    # Inside the camera's circle or well beyond it, never on it.
    groves = [("Oak", "oak", 7.0, [(-20, -6), (-14, -18), (18, 18), (-6, 20), (21, -3)]),
              ("Poplar", "poplar", 10.0, [(-19, 6), (6, -21), (16, -17)]),
              ("Pine", "pine", 12.0, [(-44, -36), (-14, 56), (52, -26)])]
    for prefix, kind, height, spots in groves:
        for i, spot in enumerate(spots):
            h = height * (0.85 + 0.3 * ((i * 37) % 10) / 10.0)
            parts += scenery.tree("%s%d" % (prefix, i), spot, h, kind, shade=i)
    # The first tractor parked in the yard, at its size in the levels.
    k = 1.0 / content_models.GARAGE_SCALE
    parts.append(obj("Tractor", children=content_models.garage_children(0), position=vec((-3, 0, -2)),
                     rotation=[0, 35, 0], scale=vec((k, k, k))))
    return without_solids(parts)


def camera():
    """A pivot at the yard that turns, carrying the camera on its circle."""
    eye = obj("Camera", [{"type": "Camera", "fieldOfView": 55, "near": 0.5, "far": 400}],
              position=vec((0, CAMERA_HEIGHT, -CAMERA_DISTANCE)), rotation=[CAMERA_PITCH, 0, 0])
    return obj("Orbit", [{"type": "Turntable", "degreesPerSecond": DEGREES_PER_SECOND}], children=[eye],
               position=vec((0, 0, 0)), rotation=[0, 20, 0])


def backdrop():
    # No sun shadows: on a phone's software path they would cost the menu a third of its frame.
    look = {"type": "RenderSettings", "sunDirection": [0.5, -0.75, 0.45], "fogStart": 40, "fogEnd": 160,
            "shadowDistance": 0}
    return obj("MenuBackdrop", [look], children=[camera(), obj("Farm", children=farm())])


def main(argv=None):
    text = json.dumps(backdrop(), indent=1) + "\n"
    return generated.write_or_check({OUT: text}, argv=argv, doc=__doc__)


if __name__ == "__main__":
    sys.exit(main())
