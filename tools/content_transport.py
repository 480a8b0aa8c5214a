#!/usr/bin/env python3
"""Templates for the haul and the end of a route: the parking bay and its panel,
the waiting trolley and the tractor's hitch, cargo items, ground surfaces that
count cargo landings, and obstacles.

Each function returns a plain dict in the scene format (docs/content-format.md),
ready to be placed in a scene's object tree by the scene generator. Positions are
local to whatever parent the caller puts the object under. Nothing here writes
files; run the module to print one of each as JSON.

How the pieces meet in the level scene:

* A tractor keeps its child order: 0 driver, 1 chassis, 2 wheels, 3 implement,
  4 coupler, 5 trolley, 6 load holder, 7 door trigger. The coupling shows 4, 5
  and 6 and frees 5's body, so 4..6 start inactive and 5 carries a kinematic Body
  plus ``trolley_joint()``. ``hitch()`` goes after the existing children (index 8
  or later), never among 0..7.
* ``waiting_trolley()`` stands in the level; its child "AttachTrigger" is what the
  hitch must reach. The coupling hides the waiting trolley (the trigger's parent),
  so the trigger must sit directly under the object that is to disappear. The
  variants under the "static_trolly" object (one per level index mod 10) can be
  built with it.
* ``cargo_item()`` boxes go under the load holder's variants (tractor child 6,
  its children 4..13), placed on the trolley bed. The variants themselves should
  carry no solid collider: one under the tractor's body would be part of the
  tractor, and the cargo would ride on it instead of the trolley.
* ``surface()`` and ``obstacle()`` go anywhere in a level group; the level's
  main ground (tag "ground") can take ``level_fail()`` as an extra component.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import content_models  # noqa: E402
import content_scenery  # noqa: E402
from scene_dict import box, obj as _obj  # noqa: E402
from ui_look import READOUT, WHITE, image, rect, stretched, text  # noqa: E402

SURFACE_TAGS = ("ground", "road", "offroad_area", "mountains")
# A haul's surfaces stand this far above the ground's top: a crate resting on one
# is clear of the ground under it, so each landing counts on one surface only.
SURFACE_TOP = content_scenery.LIFT_SURFACE
ITEM_TAG = "TransportItem"
ATTACH_TAG = "AttachTrigger"
BAY_TAG = "parkingg"

# Where parking_panel() is expected under the level's canvas, and its bar.
PANEL_PATH = "Canvas/ParkingPanel"
BAR_NAME = "Bar"

# The trolley's joint hangs on the tractor's coupler (child 4, 2.2 m behind the
# tractor's origin); in the trolley's own space (child 5 sits 4.4 m back and
# 0.5 m down) that is 2.2 m ahead and 0.5 m up.
TROLLEY_ANCHOR = (0.0, 0.5, 2.2)
TROLLEY_SWING = 70.0  # degrees either way before the trolley meets the tractor




def _raised(size):
    """A box standing on its object's origin rather than centred on it."""
    return (0, size[1] / 2.0, 0)


# ---------------------------------------------------------------- parking

def parking_bay(name, position, park_time, panel_path=PANEL_PATH, bar_name=BAR_NAME, size=(6, 3, 8)):
    """The bay: a trigger volume tagged "parkingg" with a `Parking` component.

    Standing in it for `park_time` seconds in all (visits add up) wins the level.
    `panel_path` is the scene path of the parking panel (see parking_panel()),
    `bar_name` the name of its filled bar child: the panel shown while the
    vehicle is inside is the bar's parent, so the bar must sit directly under it.
    Only a collider named "Body(Clone)" (the vehicle package's chassis copy) or
    one tagged "Player" counts as the vehicle.
    """
    if park_time < 0:
        raise ValueError("park_time must not be negative")
    return _obj(name, [
        box(size, _raised(size), trigger=True),
        {"type": "Parking", "parkingBar": panel_path + "/" + bar_name, "parkTime": float(park_time)},
    ], content_scenery.bay_lines("Line", (size[0], size[2])), tag=BAY_TAG, position=list(position))


def parking_panel(name="ParkingPanel", bar_name=BAR_NAME):
    """The panel shown while the vehicle is in the bay (starts hidden), with its
    progress bar: a filled image whose fill runs 0..1 with the time inside.

    Put it under the level's canvas, at the path given to parking_bay().
    """
    return _obj(name, [
        rect((0.5, 1), pos=(0, -140), size=(520, 90)), image(READOUT),
    ], [
        _obj("Label", [
            stretched((0, 0.5), (1, 1)), text("Parking...", 30, WHITE),
        ]),
        _obj(bar_name, [
            stretched((0.05, 0.15), (0.95, 0.45)), image([0.30, 0.80, 0.25, 1], filled=True, fillAmount=0.0),
        ]),
    ], active=False)


# ---------------------------------------------------------------- coupling

def waiting_trolley(position, name="WaitingTrolley", yaw=0.0):
    """A trolley standing in the level, waiting to be coupled.

    A solid body-less box (the trolley) with a child trigger tagged
    "AttachTrigger" sticking out half a metre past its front (+z), at hitch
    height, so the tractor's hitch reaches it before the chassis touches the
    trolley. Coupling hides this whole object.
    """
    size = (2.0, 1.2, 3.0)
    return _obj(name, [box(size, _raised(size))], [
        _obj(ATTACH_TAG, [box((1.2, 1.2, 1.2), trigger=True)], tag=ATTACH_TAG, position=[0, 0.6, 2.0]),
    ] + content_models.trolley_look(0.0, size[1], drawbar=2.3), position=list(position), rotation=[0, yaw, 0])


def hitch(name="Hitch", position=(0, -0.3, -2.3)):
    """The tractor's hitch: a small trigger at the tractor's rear with
    `TrailerAttachScr`.

    A child of each tractor, after its existing children (index 8 or later).
    Reaching an "AttachTrigger" shows the selected tractor's children 4, 5 and 6,
    frees child 5's body, holds the tractor kinematic for 0.5 s, and then hides
    the hitch itself. The position is local to the tractor (whose origin rides
    0.8 m above the ground): half a metre up, just behind the tail.
    """
    return _obj(name, [box((0.6, 0.8, 0.6), trigger=True), {"type": "TrailerAttachScr"}],
                position=list(position))


def trolley_joint(tractor_path, anchor=TROLLEY_ANCHOR, swing=TROLLEY_SWING):
    """The component that hangs the tractor's own trolley (child 5) on the
    tractor: a hinge about the vertical through the coupler.

    Add it to child 5's components beside its kinematic Body; `tractor_path` is
    the tractor's scene path (its Body is the joint's partner). While the trolley
    is kinematic under the tractor the joint waits; once the coupling frees the
    trolley it follows through the joint. The anchor is in the trolley's own
    space and must be the coupler's point as the two stand in the scene.
    """
    return {"type": "HingeJoint", "connectedBody": tractor_path, "anchor": list(anchor), "axis": [0, 1, 0],
            "useLimits": True, "minAngle": -float(swing), "maxAngle": float(swing)}


# ---------------------------------------------------------------- cargo and failure contacts

def cargo_item(name, position, size=(0.6, 0.6, 0.6), mass=25.0):
    """A loose cargo box: a dynamic body tagged "TransportItem".

    Its landings on a surface with `LevelFail` are counted (each landing, so a
    box that bounces counts twice). Place it on the trolley bed; see the module
    notes for where it goes in the tractor.
    """
    return _obj(name, [{"type": "Body", "mass": float(mass)}, box(size)], content_models.crate_look(size),
                tag=ITEM_TAG, position=list(position))


def level_fail():
    """The `LevelFail` component, for a ground object built elsewhere."""
    return {"type": "LevelFail"}


def surface(name, tag, position, size):
    """A static box surface whose top is at the object's origin, with
    `LevelFail`: the eighth cargo landing on this one surface fails the level.

    `tag` must be one of "ground", "road", "offroad_area", "mountains"; with any
    other tag the surface would count nothing.
    """
    if tag not in SURFACE_TAGS:
        raise ValueError("surface tag %r counts no cargo; use one of %s" % (tag, ", ".join(SURFACE_TAGS)))
    return _obj(name, [box(size, (0, -size[1] / 2.0, 0)), level_fail()], _surface_look(tag, size), tag=tag,
                position=list(position))


# What each kind of surface looks like on its top (the ground's own look is the scene's).
_SURFACE_LOOKS = {
    "road": ("asphalt", (0.85, 0.85, 0.88), content_scenery.LIFT_SURFACE),
    "offroad_area": ("dirt_track", (0.85, 0.78, 0.70), content_scenery.LIFT_SURFACE),
    "mountains": ("rock", (0.80, 0.78, 0.74), content_scenery.LIFT_SURFACE),
}


def _surface_look(tag, size):
    if tag not in _SURFACE_LOOKS:
        return None
    texture, colour, lift = _SURFACE_LOOKS[tag]
    # The surface's top is its origin, SURFACE_TOP above the ground's; its look lies on it.
    return [content_scenery.ground_look("Look", texture, colour, (size[0], size[2]), lift - SURFACE_TOP + 0.001)]


def obstacle(name, position, size):
    """Something the vehicle must not hit: a static box standing on its origin
    with `destroy_me`. Every contact of a body tagged "Player" (the tractor's
    root, whose chassis collider is a child) fails the level again.
    """
    sx, sy, sz = size
    look = content_scenery.rock("Look", (0, 0), (sx * 1.15, sy * 1.2, sz * 1.1), yaw=20, sink=0.15, solid_box=False)
    return _obj(name, [box(size, _raised(size)), {"type": "destroy_me"}], look, position=list(position))


def _samples():
    return {
        "parking_bay": parking_bay("ParkingBay", (8, 0, 100), 5.0),
        "parking_panel": parking_panel(),
        "waiting_trolley": waiting_trolley((6, 0, 40)),
        "hitch": hitch(),
        "trolley_joint": trolley_joint("Tractors/Tractor0"),
        "cargo_item": cargo_item("Crate0", (-0.4, 0.8, -5.6)),
        "surface": surface("Road", "road", (0, 0, 50), (8, 1, 60)),
        "obstacle": obstacle("Rock", (4, 0, 70), (1.5, 1.2, 1.5)),
    }


if __name__ == "__main__":
    json.dump(_samples(), sys.stdout, indent=1)
    sys.stdout.write("\n")
