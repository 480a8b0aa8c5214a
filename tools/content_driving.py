#!/usr/bin/env python3
"""The level's driving HUD around the vehicle package's pedals and steering: the
steering switch, the gear lever and the handbrake (game/level/driving_controls.h).

``hud(canvas)`` returns the three as children of the driving canvas whose scene
path is ``canvas``:

* ``SteerSwitch``: a plate top left beside the hearts; its ``Switch`` carries
  ``ChangeControls`` and shows the steering input a press switches to
  (``sprites/steering_wheel`` while on arrows, ``sprites/steer_arrows`` while on
  the wheel).
* ``GearLever``: an upright ``Scrollbar`` above the throttle with ``GearSlider``;
  drive at the top (value 0), reverse at the bottom. Beside it the faint end marks
  ``D`` and ``R`` and the lit indicators ``D``, ``R`` (each a ``GearIndicator``,
  which the tractor's throttle follows) and ``P`` (always hidden).
* ``Handbrake``: a plate with the handbrake icon, pressed and released into
  ``HANDBREAK``.
* ``Speedometer``: a read-out left of the lever's letters, above the implement
  buttons: the speed in whole km/h (``Value``, over ``Unit``) and the gear letter
  (``Gear``), both written by the level's ``DrivingHud``.

Colours and sizes follow docs/look.md.
"""
import json

from scene_dict import binding, obj
from ui_look import CAPTION, CREAM, GOLD, HARVEST, HEADING, PLATE, READOUT, WHITE, image, inset, rect, text

FAINT = CREAM[:3] + [0.45]  # an end mark not selected; gold marks the selected gear, harvest the knob

ARROWS_ICON = "sprites/steer_arrows"
WHEEL_ICON = "sprites/steering_wheel"

LEVER_SIZE = (84, 240)
LEVER_POS = (-97, 392)  # above the throttle pedal, clear of the pause button
KNOB_SHARE = 0.28       # of the lever's travel


def _letter(name, value, colour, pos, active=True):
    return obj(name, [rect(pos=pos, size=(56, 60)), text(value, HEADING, colour)], active=active)


def steer_switch(canvas):
    path = canvas + "/SteerSwitch/Switch"
    switch = obj("Switch", [inset(10), image(CREAM, sprite=WHEEL_ICON),
                            {"type": "Button", "onClick": [binding(path, "ChangeControls", "ChangeControlsBtn")]},
                            {"type": "ChangeControls", "controlChanger": path, "arrows": ARROWS_ICON,
                             "steering": WHEEL_ICON}])
    # Top left beside the hearts: top right, Reset shows over it after a checkpoint.
    return obj("SteerSwitch", [rect((0, 1), pos=(316, -78), size=(92, 92)), image(PLATE, raycastTarget=False)],
               [switch])


def gear_lever(canvas):
    path = canvas + "/GearLever"
    half = LEVER_SIZE[1] // 2 - 30
    # Letters left of the lever, level with its ends: drive up, reverse down.
    marks = obj("Marks", [rect(pos=(-78, 0), size=(56, LEVER_SIZE[1]))], [
        _letter("D", "D", FAINT, (0, half)), _letter("R", "R", FAINT, (0, -half))])
    indicators = [
        obj("D", [rect(pos=(-78, half), size=(56, 60)), {"type": "GearIndicator", "gear": 0},
                  text("D", HEADING, GOLD)]),
        obj("R", [rect(pos=(-78, -half), size=(56, 60)), {"type": "GearIndicator", "gear": 1},
                  text("R", HEADING, GOLD)],
            active=False),
        _letter("P", "P", GOLD, (-78, 0), active=False),
    ]
    handle = obj("Handle", [rect((0, 0), pos=(0, 0), size=(0, 0), anchor_max=(1, 1)),
                            image(HARVEST, raycastTarget=False)])
    slide = obj("Slide", [inset(8)], [handle])
    return obj("GearLever", [
        rect((1, 0), pos=LEVER_POS, size=LEVER_SIZE), image(PLATE),
        {"type": "Scrollbar", "direction": 3, "size": KNOB_SHARE, "value": 0.0,
         "handleRect": path + "/Slide/Handle",
         "onValueChanged": [binding(path, "GearSlider", "ValueChanged")]},
        {"type": "GearSlider", "sb": path, "D": path + "/D", "R": path + "/R", "P": path + "/P"},
    ], [slide, marks] + indicators)


def handbrake(canvas):
    path = canvas + "/Handbrake"
    icon = obj("Icon", [rect(size=(84, 84)), image(CREAM, sprite="sprites/handbrake", raycastTarget=False)])
    return obj("Handbrake", [
        rect((1, 0), pos=(-405, 87), size=(110, 110)), image(PLATE), {"type": "HANDBREAK"},
        {"type": "Button", "onPress": [binding(path, "HANDBREAK", "pointer_down")],
         "onRelease": [binding(path, "HANDBREAK", "pointer_up")]},
    ], [icon])


SPEEDOMETER_SIZE = (184, 96)
# Its right edge 16 left of the lever's letters, its bottom clear of the implement buttons.
SPEEDOMETER_POS = (-311, 392)


def speedometer(canvas):
    h = SPEEDOMETER_SIZE[1]
    return obj("Speedometer", [rect((1, 0), pos=SPEEDOMETER_POS, size=SPEEDOMETER_SIZE),
                               image(READOUT, raycastTarget=False)], [
        obj("Value", [rect((0, 1), pos=(60, -34), size=(104, 56)), text("0", HEADING, WHITE, align=5)]),
        obj("Unit", [rect((0, 0), pos=(60, 20), size=(104, 28)), text("km/h", CAPTION, CREAM, align=5)]),
        # The gear the throttle drives in, nearest the lever it follows.
        obj("Gear", [rect((1, 0.5), pos=(-36, 0), size=(56, h - 16)), image(PLATE, raycastTarget=False)], [
            obj("Letter", [rect(size=(56, 60)), text("D", HEADING, GOLD)])]),
    ])


def hud(canvas):
    return [steer_switch(canvas), gear_lever(canvas), handbrake(canvas), speedometer(canvas)]


if __name__ == "__main__":
    print(json.dumps(hud("DriveCanvas"), indent=1))
