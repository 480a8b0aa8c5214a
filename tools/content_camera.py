#!/usr/bin/env python3
"""The driving view's controls on the driving canvas (packages/vehicle/driving_camera.h):

* ``ViewDrag``: a bare full-screen ``CameraDragArea``, first on the canvas so every
  button lies over it: a drag on the scene turns the chase view about the tractor.
* ``ViewSwitch``: a plate with the camera icon whose press switches the view
  (chase, cab, high), as the C key does.

Colours and sizes follow docs/look.md.
"""
import json

from scene_dict import binding, obj
from ui_look import CREAM, PLATE, full_rect, image, inset, rect

CAMERA = "DriveCamera"
# Under the steering switch, right of the radar: the right side is the pedals' and
# the lever's, the top middle the field's progress.
SWITCH_POS = (316, -184)
SWITCH_SIZE = (92, 92)


def drag_area():
    return obj("ViewDrag", [full_rect(), {"type": "CameraDragArea"}])


def view_switch():
    return obj("ViewSwitch", [
        rect((0, 1), pos=SWITCH_POS, size=SWITCH_SIZE), image(PLATE),
        {"type": "Button", "onClick": [binding("ClickSound", "AudioSource", "Play"),
                                       binding(CAMERA, "DrivingCamera", "NextView")]},
    ], [obj("Icon", [inset(12), image(CREAM, sprite="sprites/camera", raycastTarget=False)])])


if __name__ == "__main__":
    print(json.dumps([drag_area(), view_switch()], indent=1))
