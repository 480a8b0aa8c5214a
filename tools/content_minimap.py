#!/usr/bin/env python3
"""The radar minimap of the level's HUD and the markers that put objects on it.

Each function returns a plain dict in the scene format (docs/content-format.md).
Nothing here writes files; run the module to print the radar as JSON.

* ``radar(vehicles)`` is the whole map: its root carries
  ``MapCanvasController``, then the round inner map (``InnerMap``, masked round)
  with the icons' container (``MarkerGroup``), the rim and the player's arrow
  (``MapArrow``). Exactly one per scene; ``vehicles`` lists the tractors'
  paths in tractor order.
* ``marker(kind)`` is a child to append to any object that is to show on the
  map, one line at the place that builds the object::

      children.append(content_minimap.marker("traffic"))

  The marker sits on a child of its own, so that a scene without its radar
  (which makes markers remove what carries them) loses only the marker.

The radar's reach follows the routes (tools/make_gameplay.py): the legs between
consecutive route points are 30 to 55 m. Within ``RADAR_DISTANCE`` an icon sits
where the object is; beyond it, up to ``MAX_DISTANCE``, it is pinned to the rim
in the object's direction and fades, never below ``MIN_OPACITY``. At 15 m the
next checkpoint sits on the rim for the first half or more of every leg and
moves in over its last 15 m (about three seconds at driving speed); everything
of a level lies within 130 m of its course, so nothing of it vanishes.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_dict import obj  # noqa: E402
from ui_look import CAPTION, CREAM, WHITE, full_rect, image, rect, text  # noqa: E402

RADAR_DISTANCE = 15.0
MAX_DISTANCE = 130.0
MIN_OPACITY = 0.4

# UI units: the root, the inner map inside its rim, the player's arrow.
SIZE = 220
INNER = 200
ARROW = 30
# Top left, under the hearts: status on the left, actions (Reset, Pause) on the right.
ANCHOR = (0, 1)
POSITION = (32 + SIZE // 2, -(136 + SIZE // 2))

MAP_COLOUR = [0.10, 0.24, 0.13, 0.78]
RIM_COLOUR = CREAM[:3] + [0.9]
GRID_COLOUR = CREAM[:3] + [0.22]

# Each kind of marked object: its icon (tools/make_sprites.py) and size.
KINDS = {
    "checkpoint": ("sprites/radar_checkpoint", 22.0),
    "next": ("sprites/radar_next", 30.0),  # the direction arrow's marker at the next checkpoint
    "parking": ("sprites/radar_parking", 26.0),
    "field": ("sprites/radar_field", 28.0),
    "trolley": ("sprites/radar_trolley", 26.0),
    "traffic": ("sprites/radar_traffic", 22.0),
}


def _picture(sprite, colour):
    return {"type": "Image", "sprite": sprite, "color": list(colour), "raycastTarget": False}


def marker(kind, name="RadarMarker"):
    """A child that shows its parent on the radar with the kind's icon."""
    sprite, size = KINDS[kind]
    return obj(name, [{"type": "MapMarker", "markerSprite": sprite, "markerSize": size}])


def radar(vehicles, name="Radar"):
    """The map; `vehicles` are the tractors' scene paths by tractor index."""
    inner = obj("InnerMap", [rect(size=(INNER, INNER)), image(MAP_COLOUR, raycastTarget=False),
                             {"type": "InnerMap"}, {"type": "RoundMask"}], [
        # Half the radar distance, to judge how near an icon is.
        obj("Ring", [rect(size=(INNER // 2, INNER // 2)), _picture("sprites/radar_ring", GRID_COLOUR)]),
        obj("Markers", [full_rect(), {"type": "MarkerGroup"}]),
    ])
    return obj(name, [
        rect(ANCHOR, pos=POSITION, size=(SIZE, SIZE)),
        {"type": "MapCanvasController", "vehicles": list(vehicles),
         "radarDistance": RADAR_DISTANCE, "maxRadarDistance": MAX_DISTANCE, "hideOutOfRadius": False,
         "useOpacity": True, "minimalOpacity": MIN_OPACITY, "rotateMap": False},
    ], [
        inner,
        obj("Rim", [full_rect(), _picture("sprites/radar_ring", RIM_COLOUR)]),
        # North on the rim; it goes round with the root when the map turns.
        obj("North", [rect(pos=(0, SIZE // 2 + 2), size=(30, 30)),
                      image(MAP_COLOUR[:3] + [1], raycastTarget=False)], [
            obj("Label", [full_rect(), text("N", CAPTION, RIM_COLOUR)])]),
        obj("Arrow", [rect(size=(ARROW, ARROW)), _picture("sprites/radar_player", WHITE),
                      {"type": "MapArrow"}]),
    ])


if __name__ == "__main__":
    print(json.dumps(radar(["Tractors/Tractor%d" % t for t in range(4)]), indent=1))
