#!/usr/bin/env python3
"""Composed models for the scene builders: the four tractors with their
implements, the farmer, trolleys and crates, built from the renderer's unit
primitives (box, cylinder, sphere, plane, cone; see docs/content-format.md).

Every function returns plain dicts in the scene format. A model part is one
object with one MeshRenderer; its scale gives its size, so parts sit side by
side under an unscaled parent and never inside a scaled one (that would shear).
Nothing here carries a collider: the looks change no physics.

    python3 tools/content_models.py --garage          # rewrites the garage's showroom models
    python3 tools/content_models.py --garage --check  # exits 1 if they are stale
"""
import json
import math
import re
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import content_tractors  # noqa: E402
import generated  # noqa: E402
from scene_dict import obj, vec  # noqa: E402

ROOT = generated.ROOT
GARAGE = os.path.join(ROOT, "content", "templates", "GaragePanel.json")

TRACTORS = 4


# ---------------------------------------------------------------- parts

def material(name, colour, texture="", scale=None):
    m = {"name": name, "color": vec(colour) if len(colour) == 4 else vec(tuple(colour) + (1,))}
    if texture:
        m["texture"] = "textures/" + texture
    if scale:
        m["textureScale"] = vec(scale)
    return m


def part(name, mesh, position, size, look, rotation=None, active=True):
    """One primitive: `size` is its extent along its own axes (the object's scale)."""
    keys = {"position": vec(position)}
    if rotation and any(rotation):
        keys["rotation"] = vec(rotation)
    keys["scale"] = vec(size)
    if not active:
        keys["active"] = False
    return obj(name, [{"type": "MeshRenderer", "mesh": mesh, "material": look}], **keys)


def scaled(parts, k):
    """The same parts k times as big about their parent's origin (a uniform
    scale keeps them unsheared)."""
    out = []
    for p in parts:
        q = dict(p)
        q["position"] = vec(c * k for c in p.get("position", (0, 0, 0)))
        if "scale" in p:
            q["scale"] = vec(c * k for c in p["scale"])
        if "children" in p:
            q["children"] = scaled(p["children"], k)
        out.append(q)
    return out


def shifted(parts, dx=0.0, dy=0.0, dz=0.0):
    """The same parts moved by (dx, dy, dz) in their parent's space."""
    out = []
    for p in parts:
        q = dict(p)
        x, y, z = p.get("position", (0, 0, 0))
        q["position"] = vec((x + dx, y + dy, z + dz))
        out.append(q)
    return out


# Shared looks.
TYRE = material("Tyre", (0.35, 0.35, 0.35), "tyre", (10, 1))
SIDEWALL = material("Sidewall", (0.13, 0.13, 0.13))
STEEL = material("Steel", (0.30, 0.31, 0.33))
DARK = material("Dark", (0.12, 0.12, 0.13))
CHROME = material("Chrome", (0.78, 0.80, 0.82))
LAMP = material("Lamp", (1.0, 0.96, 0.80))
SEAT = material("Seat", (0.10, 0.10, 0.10))
GLASS = material("Glass", (0.45, 0.62, 0.70, 0.40))
AMBER = material("Beacon", (1.0, 0.55, 0.05))
WOOD = material("Crate", (0.80, 0.62, 0.38), "planks")


# ---------------------------------------------------------------- wheels

def wheel_parts(radius, width, rim_look, hub_look=None, side=1):
    """A wheel centred on its parent's origin, its axle along x. The tread runs
    round the tyre; the sidewall and rim cover the tyre's flat faces. `side`
    (+1 right, -1 left) puts the hub cap on the outer face."""
    d = 2 * radius
    out = [
        part("Tyre", "cylinder", (0, 0, 0), (d, width, d), TYRE, (0, 0, 90)),
        part("Sidewall", "cylinder", (0, 0, 0), (d * 0.93, width + 0.01, d * 0.93), SIDEWALL, (0, 0, 90)),
        part("Rim", "cylinder", (0, 0, 0), (d * 0.58, width + 0.02, d * 0.58), rim_look, (0, 0, 90)),
    ]
    if hub_look:
        out.append(part("Hub", "cylinder", (side * width * 0.3, 0, 0), (d * 0.2, width * 0.5, d * 0.2), hub_look,
                        (0, 0, 90)))
    return out


def wheel(name, position, radius, width, rim_look, hub_look=None, twin=0.0):
    """A wheel holder at `position` (unscaled, so the car can pose it); with
    `twin` a second tyre that far further out."""
    side = 1 if position[0] >= 0 else -1
    kids = wheel_parts(radius, width, rim_look, hub_look, side)
    if twin:
        outer = shifted(wheel_parts(radius, width, rim_look, None, side), dx=side * twin)
        for o in outer:
            o["name"] = "Outer" + o["name"]
        kids += outer
    return obj(name, children=kids, position=vec(position))


# ---------------------------------------------------------------- tractors

# In the tractor's own space its origin rests 0.9 m above the ground, and the
# car's wheel hubs ride 0.55 m (the physics wheel radius) above it.
GROUND = -0.9
HUB = -0.35
MOUNT_X, MOUNT_Z = 0.9, 1.3

PAINT = [
    material("Paint0", (0.78, 0.10, 0.08)),   # red classic
    material("Paint1", (0.16, 0.50, 0.18)),   # green modern
    material("Paint2", (0.12, 0.32, 0.72)),   # blue with the front weight
    material("Paint3", (0.95, 0.72, 0.08)),   # yellow heavy
]
TRIM = [
    material("Cream", (0.93, 0.88, 0.74)),
    material("WheelYellow", (0.96, 0.80, 0.12)),
    material("Silver", (0.80, 0.82, 0.85)),
    material("RimYellow", (0.95, 0.72, 0.08)),
]


def _front_axle(y, width):
    return [part("FrontAxle", "box", (0, y, MOUNT_Z), (width, 0.14, 0.16), DARK),
            part("Frame", "box", (0, y + 0.05, 0.45), (0.55, 0.28, 2.1), DARK)]


def _rear(paint, y, size=(0.9, 0.8, 0.95)):
    return [part("Transmission", "box", (0, y, -1.0), size, paint),
            part("RearAxle", "cylinder", (0, HUB + 0.2, -MOUNT_Z), (0.26, 1.7, 0.26), DARK, (0, 0, 90))]


def _fenders(paint, x, y, length, width=0.58):
    out = []
    for side, n in ((-1, "Left"), (1, "Right")):
        out.append(part("Fender" + n, "box", (side * x, y, -MOUNT_Z), (width, 0.07, length), paint))
        out.append(part("FenderFront" + n, "box", (side * x, y - 0.22, -MOUNT_Z + length / 2 + 0.1),
                        (width, 0.07, 0.5), paint, (-60, 0, 0)))
    return out


def _cab(roof, z, floor, height, width=1.3, depth=1.4, roof_extra=0.12):
    """A glass cab from `floor` up `height` metres, centred at z."""
    top = floor + height
    y = floor + height / 2
    out = [part("CabGlass", "box", (0, y, z), (width - 0.04, height, depth - 0.04), GLASS)]
    for sx, sz, n in ((-1, 1, "FL"), (1, 1, "FR"), (-1, -1, "RL"), (1, -1, "RR")):
        out.append(part("Post" + n, "box", (sx * width / 2, y, z + sz * depth / 2), (0.07, height, 0.07), DARK))
    out.append(part("Roof", "box", (0, top + 0.06, z), (width + roof_extra, 0.12, depth + roof_extra + 0.1), roof))
    out.append(part("CabSill", "box", (0, floor + 0.03, z), (width + 0.02, 0.06, depth + 0.02), DARK))
    for side, n in ((-1, "Left"), (1, "Right")):
        out.append(part("Mirror" + n, "box", (side * (width / 2 + 0.22), top - 0.35, z + depth / 2),
                        (0.05, 0.26, 0.16), DARK))
        out.append(part("MirrorArm" + n, "box", (side * (width / 2 + 0.1), top - 0.25, z + depth / 2),
                        (0.22, 0.03, 0.03), DARK))
    return out


def _seat(y, z):
    return [part("Seat", "box", (0, y, z), (0.5, 0.1, 0.45), SEAT),
            part("SeatBack", "box", (0, y + 0.25, z - 0.24), (0.5, 0.45, 0.08), SEAT)]


def _steering(y, z):
    return [part("Column", "cylinder", (0, y - 0.2, z + 0.17), (0.06, 0.5, 0.06), DARK, (-40, 0, 0)),
            part("SteeringWheel", "cylinder", (0, y, z), (0.42, 0.04, 0.42), DARK, (-40, 0, 0))]


def _exhaust(x, y, z, length, look=DARK, width=0.1):
    return [part("Exhaust", "cylinder", (x, y, z), (width, length, width), look),
            part("ExhaustCap", "cylinder", (x, y + length / 2 + 0.03, z), (width * 1.4, 0.06, width * 1.4), DARK)]


def _lamps(x, y, z):
    return [part("Lamp" + n, "cylinder", (side * x, y, z), (0.15, 0.06, 0.15), LAMP, (90, 0, 0))
            for side, n in ((-1, "Left"), (1, "Right"))]


def _headlights(x, y, z, size):
    """A pair of flat lights set into the grille, `x` either side of the middle."""
    return [part("Light" + n, "box", (side * x, y, z), size, LAMP) for side, n in ((-1, "Left"), (1, "Right"))]


def _front_wheels(radius, width, rim, hub=None, twin=0.0):
    return [wheel("WheelFL", (-MOUNT_X, HUB, MOUNT_Z), radius, width, rim, hub, twin),
            wheel("WheelFR", (MOUNT_X, HUB, MOUNT_Z), radius, width, rim, hub, twin)]


def _rear_wheels(radius, width, x, rim, hub=None, follow=False, twin=0.0):
    """Rear wheels as big as `radius`: standing on the ground when bigger than
    the physics wheel (they cannot follow its hub without sinking), else on it."""
    y = HUB if follow else GROUND + radius
    return [wheel("WheelRL", (-x, y, -MOUNT_Z), radius, width, rim, hub, twin),
            wheel("WheelRR", (x, y, -MOUNT_Z), radius, width, rim, hub, twin)]


def _meadow():
    """Red classic: open seat, round-topped narrow hood, tall exhaust, big rear wheels."""
    p, rim = PAINT[0], TRIM[0]
    parts = [
        part("Hood", "box", (0, 0.1, 0.6), (0.72, 0.6, 2.0), p),
        part("HoodTop", "cylinder", (0, 0.4, 0.6), (0.72, 2.0, 0.3), p, (90, 0, 0)),
        part("Grille", "box", (0, 0.08, 1.61), (0.6, 0.52, 0.04), material("Grille", (0.20, 0.20, 0.20))),
        part("Badge", "box", (0, 0.42, 1.62), (0.3, 0.06, 0.03), TRIM[0]),
        part("Dash", "box", (0, 0.42, -0.42), (0.74, 0.36, 0.08), p),
        part("FootPlateLeft", "box", (-0.55, -0.12, -0.6), (0.4, 0.04, 0.8), STEEL),
        part("FootPlateRight", "box", (0.55, -0.12, -0.6), (0.4, 0.04, 0.8), STEEL),
        part("AirIntake", "cylinder", (-0.2, 0.75, 1.05), (0.11, 0.5, 0.11), CHROME),
        part("IntakeCap", "sphere", (-0.2, 1.02, 1.05), (0.16, 0.12, 0.16), CHROME),
    ]
    parts += _front_axle(-0.35, 1.55) + _rear(p, -0.05) + _fenders(p, 1.0, 0.76, 1.3)
    parts += _seat(0.42, -1.05) + _steering(0.85, -0.72) + _exhaust(0.2, 0.92, 1.2, 0.9)
    parts += _lamps(0.42, 0.22, 1.45)
    wheels = _front_wheels(0.5, 0.26, rim, p) + _rear_wheels(0.8, 0.45, 1.0, rim, p)
    return parts, wheels, (0.42, -1.05)


def _harvest():
    """Green modern: sloped hood, glass cab with a green roof, yellow rims."""
    p, rim = PAINT[1], TRIM[1]
    parts = [
        part("Hood", "box", (0, 0.18, 0.75), (0.88, 0.72, 1.9), p),
        part("Nose", "box", (0, 0.44, 1.55), (0.88, 0.32, 0.45), p, (-25, 0, 0)),
        part("Grille", "box", (0, 0.1, 1.71), (0.78, 0.5, 0.04), DARK),
        part("StripeLeft", "box", (-0.445, 0.42, 0.75), (0.01, 0.08, 1.8), material("Stripe", (0.96, 0.80, 0.12))),
        part("StripeRight", "box", (0.445, 0.42, 0.75), (0.01, 0.08, 1.8), material("Stripe", (0.96, 0.80, 0.12))),
        part("CabBase", "box", (0, 0.18, -0.95), (1.3, 0.7, 1.4), p),
        part("StepLeft", "box", (-0.78, -0.3, -0.45), (0.3, 0.05, 0.3), STEEL),
        part("StepLeftUpper", "box", (-0.78, 0.0, -0.45), (0.3, 0.05, 0.3), STEEL),
    ]
    parts += _front_axle(-0.35, 1.55) + _rear(p, -0.1, (1.0, 0.7, 0.9)) + _fenders(p, 1.0, 0.7, 1.35)
    # Seat and roof leave the seated farmer's cap under the roof.
    parts += _cab(p, -0.95, 0.53, 1.4) + _seat(0.8, -1.1) + _steering(1.35, -0.62)
    parts += _exhaust(0.58, 1.2, -0.18, 1.1, CHROME)
    parts += _headlights(0.28, 0.3, 1.73, (0.2, 0.1, 0.03))
    wheels = _front_wheels(0.55, 0.34, rim) + _rear_wheels(0.78, 0.5, 1.0, rim)
    return parts, wheels, (0.8, -1.1)


def _ridge():
    """Blue with a white-roofed cab and a stack of front weights."""
    p, rim = PAINT[2], TRIM[2]
    white = material("RoofWhite", (0.94, 0.94, 0.92))
    weight = material("Weight", (0.22, 0.23, 0.25))
    parts = [
        part("Hood", "box", (0, 0.2, 0.72), (0.9, 0.76, 1.8), p),
        part("Nose", "box", (0, 0.1, 1.64), (0.9, 0.6, 0.08), DARK),
        part("WeightBracket", "box", (0, -0.2, 1.8), (0.5, 0.3, 0.3), DARK),
        part("HoodPanel", "box", (0, 0.2, 0.72), (0.92, 0.12, 1.7), white),
        part("CabBase", "box", (0, 0.2, -0.9), (1.3, 0.72, 1.4), p),
        part("StepLeft", "box", (-0.78, -0.3, -0.4), (0.3, 0.05, 0.3), STEEL),
    ]
    parts += [part("Weight%d" % i, "box", (0, -0.05, 1.98 + i * 0.13), (1.0 - i * 0.04, 0.56, 0.11), weight)
              for i in range(3)]
    parts += _front_axle(-0.35, 1.55) + _rear(p, -0.1, (1.0, 0.7, 0.9)) + _fenders(p, 1.0, 0.68, 1.3)
    parts += _cab(white, -0.9, 0.56, 1.4, roof_extra=0.2) + _seat(0.82, -1.05) + _steering(1.38, -0.57)
    parts += _exhaust(0.55, 1.25, -0.15, 1.1)
    parts += _headlights(0.34, 0.35, 1.62, (0.18, 0.12, 0.04))
    wheels = _front_wheels(0.55, 0.32, rim, DARK) + _rear_wheels(0.75, 0.48, 1.0, rim, DARK)
    return parts, wheels, (0.82, -1.05)


def _titan():
    """Yellow heavy: long tall body, big cab with a beacon, twin wheels all round."""
    p, rim = PAINT[3], TRIM[3]
    parts = [
        part("Hood", "box", (0, 0.3, 0.95), (1.1, 0.9, 2.0), p),
        part("Grille", "box", (0, 0.25, 1.96), (1.0, 0.75, 0.04), DARK),
        part("Bumper", "box", (0, -0.25, 2.0), (1.2, 0.2, 0.15), DARK),
        part("Chassis", "box", (0, -0.2, 0), (1.0, 0.4, 3.6), DARK),
        part("CabBase", "box", (0, 0.3, -0.75), (1.5, 0.9, 1.6), p),
        part("RearDeck", "box", (0, 0.25, -1.75), (1.5, 0.5, 0.5), p),
        part("Beacon", "cylinder", (0.5, 2.48, -0.4), (0.14, 0.14, 0.14), AMBER),
        part("StepLeft", "box", (-0.9, -0.3, -0.2), (0.34, 0.05, 0.3), STEEL),
        part("StepLeftUpper", "box", (-0.9, 0.05, -0.2), (0.34, 0.05, 0.3), STEEL),
        part("Stripe", "box", (0, 0.62, 0.95), (1.12, 0.08, 2.0), DARK),
        part("FrontAxle", "box", (0, HUB, MOUNT_Z), (1.5, 0.22, 0.26), DARK),
        part("RearAxle", "box", (0, HUB, -MOUNT_Z), (1.5, 0.22, 0.26), DARK),
    ]
    for x in (-1, 1):
        for z, n in ((MOUNT_Z, "Front"), (-MOUNT_Z, "Rear")):
            parts.append(part("Mudguard%s%s" % (n, "Left" if x < 0 else "Right"), "box",
                              (x * 1.15, 0.35, z), (1.05, 0.06, 1.3), p))
    parts += _cab(p, -0.75, 0.75, 1.55, width=1.45, depth=1.55) + _seat(1.2, -0.95) + _steering(1.6, -0.45)
    # Beside the bonnet, not just ahead of the cab: there it filled a fifth of the cab view.
    parts += _exhaust(0.62, 1.3, 0.9, 1.5, DARK, 0.12)
    parts += _headlights(0.35, 0.55, 1.98, (0.26, 0.12, 0.04))
    wheels = (_front_wheels(0.6, 0.42, rim, DARK, twin=0.46)
              + _rear_wheels(0.6, 0.42, MOUNT_X, rim, DARK, follow=True, twin=0.46))
    return parts, wheels, (1.2, -0.95)


_BUILDERS = (_meadow, _harvest, _ridge, _titan)


def _tractor(t):
    if not 0 <= t < TRACTORS:
        raise ValueError("tractor %d is none of 0..%d" % (t, TRACTORS - 1))
    return _BUILDERS[t]()


def tractor_model(t):
    """The tractor's body and wheels: the object "Model" under the tractor's
    root, at its origin. Its wheels are the children Wheel{FL,FR,RL,RR}."""
    parts, wheels, _ = _tractor(t)
    return obj("Model", children=parts + wheels)


def wheel_model_paths(t, tractor_path):
    """The wheel holders that follow the car's wheels (CarController.wheelModels,
    in the order of its wheels: FL, FR, RL, RR): the front ones always, the rear
    ones when they are the physics wheel's size."""
    names = ["WheelFL", "WheelFR"]
    if t == 3:
        names += ["WheelRL", "WheelRR"]
    return ["%s/Model/%s" % (tractor_path, n) for n in names]


def seat_of(t):
    """(y, z) of the seat's top in the tractor's space."""
    return _tractor(t)[2]


def cab_eye(t):
    """Where the cab view looks from, in the tractor's space: a head's height over
    the seat, under the cab's roof by more than the camera's near clip reaches
    (nearer, the roof would be cut away and the sky show through it), and just
    behind the steering wheel's hub, so the wheel lies inside the near clip rather
    than filling the view."""
    parts, _, (y, z) = _tractor(t)
    eye = y + 0.8
    for p in parts:
        if p["name"] == "Roof":
            eye = min(eye, p["position"][1] - p["scale"][1] / 2 - 0.15)
        if p["name"] == "SteeringWheel":
            z = p["position"][2] - 0.05
    return [0.0, round(eye, 3), round(z, 3)]


# ---------------------------------------------------------------- town traffic

CAR_PAINT = [material("CarRed", (0.72, 0.12, 0.12)), material("CarBlue", (0.18, 0.36, 0.70)),
             material("CarWhite", (0.90, 0.90, 0.88)), material("CarGreen", (0.20, 0.48, 0.30))]
TAIL = material("TailLight", (0.85, 0.10, 0.08))
CAR_LENGTH, CAR_WIDTH, CAR_HEIGHT = 4.2, 1.8, 1.5


def car_look(paint, van=False):
    """A town car (or a van) on the ground at its parent's origin, facing +z:
    body, glass cabin, lights and four wheels. CAR_LENGTH by CAR_WIDTH; as tall
    as CAR_HEIGHT (a van 0.4 m taller)."""
    look = CAR_PAINT[paint % len(CAR_PAINT)]
    radius, width = 0.33, 0.24
    top = CAR_HEIGHT + (0.4 if van else 0.0)
    sill = 0.28
    waist = 0.9
    parts = [
        part("Body", "box", (0, (sill + waist) / 2, 0), (CAR_WIDTH, waist - sill, CAR_LENGTH), look),
        part("Bumper", "box", (0, sill + 0.08, CAR_LENGTH / 2 + 0.03), (CAR_WIDTH - 0.1, 0.16, 0.08), DARK),
        part("RearBumper", "box", (0, sill + 0.08, -CAR_LENGTH / 2 - 0.03), (CAR_WIDTH - 0.1, 0.16, 0.08), DARK),
    ]
    # The cabin: glass between the waist and the roof, set back on a car, the whole length on a van.
    cab_len, cab_z = (CAR_LENGTH - 0.7, -0.3) if van else (2.2, -0.25)
    parts += [
        part("Cabin", "box", (0, (waist + top) / 2, cab_z), (CAR_WIDTH - 0.12, top - waist, cab_len), GLASS),
        part("Roof", "box", (0, top + 0.03, cab_z), (CAR_WIDTH - 0.08, 0.08, cab_len + 0.04), look),
    ]
    for side, n in ((-1, "Left"), (1, "Right")):
        parts.append(part("Pillar" + n, "box",
                          (side * (CAR_WIDTH / 2 - 0.07), (waist + top) / 2, cab_z + cab_len / 2 - 0.05),
                          (0.08, top - waist, 0.1), look))
    parts += _headlights(0.62, 0.62, CAR_LENGTH / 2 + 0.01, (0.3, 0.14, 0.03))
    parts += [part("Tail" + n, "box", (side * 0.65, 0.66, -CAR_LENGTH / 2 - 0.01), (0.28, 0.14, 0.03), TAIL)
              for side, n in ((-1, "Left"), (1, "Right"))]
    axle = CAR_LENGTH / 2 - 0.8
    wheels = [wheel("Wheel" + n, (sx * (CAR_WIDTH / 2 - 0.1), radius, sz * axle), radius, width, CHROME)
              for n, sx, sz in (("FL", -1, 1), ("FR", 1, 1), ("RL", -1, -1), ("RR", 1, -1))]
    return obj("Model", children=parts + wheels)


# ---------------------------------------------------------------- people

SKIN = material("Skin", (0.93, 0.74, 0.58))
SHIRT = material("Shirt", (1, 1, 1), "plaid", (1, 1))
JEANS = material("Jeans", (0.22, 0.32, 0.55))
BOOTS = material("Boots", (0.30, 0.20, 0.12))
CAP = material("Cap", (0.20, 0.45, 0.20))


def farmer_parts():
    """Standing, feet on his origin, facing +z."""
    parts = []
    for side, n in ((-1, "Left"), (1, "Right")):
        parts.append(part("Boot" + n, "box", (side * 0.12, 0.07, 0.04), (0.15, 0.14, 0.3), BOOTS))
        parts.append(part("Leg" + n, "box", (side * 0.12, 0.52, 0), (0.16, 0.78, 0.18), JEANS))
        parts.append(part("Arm" + n, "box", (side * 0.3, 1.13, 0), (0.12, 0.56, 0.14), SHIRT, (0, 0, -side * 6)))
        parts.append(part("Hand" + n, "sphere", (side * 0.33, 0.82, 0), (0.11, 0.12, 0.11), SKIN))
    parts += [
        part("Torso", "box", (0, 1.17, 0), (0.46, 0.58, 0.26), SHIRT),
        part("Belt", "box", (0, 0.9, 0), (0.47, 0.06, 0.27), BOOTS),
        part("Head", "sphere", (0, 1.6, 0), (0.25, 0.28, 0.26), SKIN),
        part("Cap", "cylinder", (0, 1.73, -0.01), (0.27, 0.09, 0.27), CAP),
        part("Brim", "box", (0, 1.7, 0.15), (0.24, 0.02, 0.14), CAP),
    ]
    return parts


def seated_driver(t, driver_position):
    """The farmer sitting on tractor t's seat, in the space of the tractor's
    Driver object at `driver_position` (tractor space)."""
    y, z = seat_of(t)
    dx, dy, dz = driver_position
    parts = []
    for side, n in ((-1, "Left"), (1, "Right")):
        parts.append(part("Thigh" + n, "box", (side * 0.12, y + 0.1, z + 0.22), (0.16, 0.16, 0.46), JEANS))
        parts.append(part("Shin" + n, "box", (side * 0.12, y - 0.15, z + 0.45), (0.15, 0.42, 0.16), JEANS))
        parts.append(part("Arm" + n, "box", (side * 0.26, y + 0.5, z + 0.18), (0.11, 0.46, 0.13), SHIRT, (-55, 0, 0)))
    parts += [
        part("Torso", "box", (0, y + 0.42, z), (0.44, 0.56, 0.25), SHIRT),
        part("Head", "sphere", (0, y + 0.86, z + 0.02), (0.25, 0.28, 0.26), SKIN),
        part("Cap", "cylinder", (0, y + 0.99, z + 0.01), (0.27, 0.09, 0.27), CAP),
        part("Brim", "box", (0, y + 0.96, z + 0.17), (0.24, 0.02, 0.14), CAP),
    ]
    return shifted(parts, -dx, -dy, -dz)


# ---------------------------------------------------------------- implements

# The implement object sits 0.5 m below and 2.6 m behind the tractor's origin,
# so its ground is 0.4 m below it; +z points back at the tractor.


def _links(look):
    """The three-point linkage up to the tractor."""
    return [part("LowerLinkLeft", "box", (-0.35, 0.15, 0.55), (0.06, 0.06, 0.7), look, (-12, 0, 0)),
            part("LowerLinkRight", "box", (0.35, 0.15, 0.55), (0.06, 0.06, 0.7), look, (-12, 0, 0)),
            part("TopLink", "box", (0, 0.62, 0.55), (0.07, 0.07, 0.7), look, (10, 0, 0))]


def _plough():
    red = material("PloughRed", (0.72, 0.10, 0.08))
    board = material("Mouldboard", (0.74, 0.75, 0.78))
    parts = [part("Beam", "box", (0, 0.25, -0.05), (2.2, 0.12, 0.14), red),
             part("Headstock", "box", (0, 0.4, 0.2), (0.7, 0.5, 0.08), red)]
    for i, x in enumerate((-0.8, -0.27, 0.27, 0.8)):
        z = -0.1 - 0.12 * i
        parts.append(part("Leg%d" % i, "box", (x, 0.02, z), (0.07, 0.42, 0.1), red))
        parts.append(part("Mouldboard%d" % i, "box", (x + 0.1, -0.24, z - 0.1), (0.05, 0.3, 0.55), board, (0, 28, 8)))
    parts.append(part("DepthWheel", "cylinder", (1.15, -0.15, -0.45), (0.5, 0.14, 0.5), DARK, (0, 0, 90)))
    return parts + _links(STEEL)


def _seeder():
    hopper = material("Hopper", (0.92, 0.48, 0.10))
    parts = [
        part("Hopper", "box", (0, 0.42, 0), (2.3, 0.55, 0.72), hopper),
        part("HopperFoot", "box", (0, 0.1, 0), (2.1, 0.2, 0.45), material("HopperDark", (0.70, 0.34, 0.06))),
        part("Lid", "box", (0, 0.72, 0), (2.36, 0.06, 0.78), DARK),
        part("Frame", "box", (0, -0.05, 0.15), (2.4, 0.1, 0.12), DARK),
        part("Roller", "cylinder", (0, -0.24, -0.45), (0.3, 2.3, 0.3), STEEL, (0, 0, 90)),
        part("Marker", "box", (1.5, 0.35, -0.05), (0.8, 0.05, 0.05), hopper, (0, 0, 35)),
    ]
    parts += [part("Coulter%d" % i, "cylinder", (-1.0 + i * 0.4, -0.2, -0.12), (0.36, 0.04, 0.36), CHROME, (0, 0, 90))
              for i in range(6)]
    return parts + _links(STEEL)


# Nozzles along the sprayer's booms: the eight effect objects hang a fan each.
BOOM_Z = -0.55
NOZZLES_X = [-3.15 + i * 0.9 for i in range(8)]


def _sprayer():
    tank = material("Tank", (0.93, 0.93, 0.90))
    boom = material("Boom", (0.75, 0.77, 0.80))
    parts = [
        part("Frame", "box", (0, 0.0, 0.0), (1.4, 0.1, 0.9), DARK),
        part("Tank", "cylinder", (0, 0.48, 0.0), (0.9, 1.6, 0.9), tank, (0, 0, 90)),
        part("TankLid", "cylinder", (0, 0.95, 0.0), (0.32, 0.08, 0.32), material("Lid", (0.95, 0.75, 0.10))),
        part("BoomMast", "box", (0, 0.2, BOOM_Z), (0.2, 0.5, 0.1), DARK),
    ]
    for side, n in ((-1, "Left"), (1, "Right")):
        parts.append(part("Boom" + n, "box", (side * 1.8, 0.0, BOOM_Z), (3.2, 0.08, 0.08), boom))
        parts.append(part("BoomTruss" + n, "box", (side * 1.4, 0.18, BOOM_Z), (2.4, 0.04, 0.04), boom))
        parts.append(part("BoomTip" + n, "box", (side * 3.42, 0.05, BOOM_Z), (0.06, 0.2, 0.2),
                          material("Marker", (0.95, 0.35, 0.05))))
    return parts + _links(STEEL)


def _header():
    yellow = material("HeaderYellow", (0.95, 0.72, 0.08))
    red = material("ReelRed", (0.75, 0.12, 0.08))
    parts = [
        part("BackWall", "box", (0, 0.15, 0.15), (2.8, 0.6, 0.08), yellow),
        part("Floor", "box", (0, -0.28, -0.3), (2.8, 0.06, 0.9), STEEL),
        part("CutterBar", "box", (0, -0.32, -0.77), (2.8, 0.05, 0.08), CHROME),
        part("Auger", "cylinder", (0, -0.08, -0.05), (0.32, 2.6, 0.32), STEEL, (0, 0, 90)),
        part("ReelShaft", "cylinder", (0, 0.3, -0.55), (0.12, 2.7, 0.12), DARK, (0, 0, 90)),
    ]
    for side, n in ((-1, "Left"), (1, "Right")):
        parts.append(part("Divider" + n, "box", (side * 1.42, -0.02, -0.3), (0.06, 0.55, 0.9), yellow))
        parts.append(part("DividerPoint" + n, "cone", (side * 1.42, -0.3, -0.9), (0.14, 0.35, 0.14), yellow,
                          (-90, 0, 0)))
        parts.append(part("ReelArm" + n, "box", (side * 1.3, 0.35, -0.2), (0.06, 0.06, 0.8), yellow, (-10, 0, 0)))
        parts.append(part("ReelEnd" + n, "cylinder", (side * 1.3, 0.3, -0.55), (0.78, 0.03, 0.78), yellow, (0, 0, 90)))
    for i in range(4):
        a = math.radians(45 + 90 * i)
        parts.append(part("Bat%d" % i, "box", (0, 0.3 + 0.36 * math.sin(a), -0.55 + 0.36 * math.cos(a)),
                          (2.6, 0.04, 0.07), red))
    return parts + _links(DARK)


IMPLEMENT_LOOKS = {"Plougher": _plough, "Seeder": _seeder, "Sprayer": _sprayer, "Harvester": _header}


def implement_look(kind):
    """The implement's parts, for after its effect children."""
    return IMPLEMENT_LOOKS[kind]()


def effect_look(kind, i):
    """What effect object i of an implement shows while the implement is down:
    clods off the plough bodies, a fan under each nozzle, chaff over the reel."""
    if kind in ("Plougher", "Harvester") and i >= 3:
        return []  # these show only their first three
    if kind == "Plougher":
        soil = material("Clod", (0.32, 0.20, 0.11))
        x = (-0.8, 0.0, 0.8)[i]
        return [part("Clod%d" % k, "sphere", (x + 0.25 + 0.12 * k, -0.25 + 0.1 * k, -0.35 - 0.15 * k),
                     (0.18 - 0.04 * k,) * 3, soil) for k in range(2)]
    if kind == "Sprayer":
        return [part("Fan", "cone", (NOZZLES_X[i], -0.2, BOOM_Z), (0.5, 0.38, 0.22),
                     material("Spray", (0.75, 0.88, 0.98, 0.45)))]
    if kind == "Harvester":
        chaff = material("Chaff", (0.90, 0.78, 0.40))
        x = (-0.9, 0.0, 0.9)[i]
        return [part("Chaff%d" % k, "box", (x + 0.3 * k, 0.75 + 0.15 * k, -0.3 - 0.2 * k), (0.12, 0.03, 0.2), chaff,
                     (20 + 40 * k, 30 * k, 15)) for k in range(2)]
    return []


# ---------------------------------------------------------------- trolleys and crates

TROLLEY_PAINT = material("TrolleyPaint", (0.72, 0.14, 0.10))
TROLLEY_BED = material("TrolleyBed", (0.70, 0.55, 0.35), "planks", (3, 1))


def trolley_look(ground, top, length=3.0, width=2.0, drawbar=None):
    """A two-wheeled farm trolley whose bed's top is at height `top` and whose
    wheels stand on `ground` (both in the parent's space), 3 m long along z.
    `drawbar`, the z of the hitch eye, adds the bar out of the front."""
    wheel_r = min(0.5, max(0.3, (top - ground) * 0.45))
    axle_y = ground + wheel_r
    parts = [part("Bed", "box", (0, top - 0.1, 0), (width, 0.2, length), TROLLEY_BED)]
    for side, n in ((-1, "Left"), (1, "Right")):
        parts.append(part("Side" + n, "box", (side * (width / 2 - 0.03), top + 0.2, 0), (0.06, 0.4, length),
                          TROLLEY_PAINT))
        parts.append(part("Tyre" + n, "cylinder", (side * (width / 2 + 0.12), axle_y, 0),
                          (2 * wheel_r, 0.3, 2 * wheel_r), TYRE, (0, 0, 90)))
        parts.append(part("Rim" + n, "cylinder", (side * (width / 2 + 0.12), axle_y, 0),
                          (1.1 * wheel_r, 0.32, 1.1 * wheel_r), TRIM[0], (0, 0, 90)))
    parts.append(part("Front", "box", (0, top + 0.2, length / 2 - 0.03), (width, 0.4, 0.06), TROLLEY_PAINT))
    parts.append(part("Tailgate", "box", (0, top + 0.15, -length / 2 + 0.03), (width, 0.3, 0.06), TROLLEY_PAINT))
    if drawbar is not None:
        start = length / 2 - 0.2
        parts.append(part("Drawbar", "box", (0, top - 0.3, (start + drawbar) / 2), (0.12, 0.1, drawbar - start), DARK))
    return parts


def crate_look(size):
    """A wooden crate filling a cargo box of `size`."""
    return [part("Look", "box", (0, 0, 0), size, WOOD)]


# ---------------------------------------------------------------- the garage

# The showroom's view is the menu's default camera, 5 m off: a tractor at three
# quarters of its size fits it, cab and all.
GARAGE_SCALE = 0.68


def garage_children(t):
    """The showroom model of tractor t, ground at its origin: the four parts the
    showroom has always had (Chassis, Cabin, RearWheels, FrontWheels), now the
    tractor's frame, cab or seat, and axles, then "Model" with the rest."""
    parts, wheels, _ = _tractor(t)
    lift = -GROUND
    named = {"Chassis": ("Frame", "Chassis"), "Cabin": ("CabGlass", "SeatBack"),
             "RearWheels": ("RearAxle",), "FrontWheels": ("FrontAxle",)}
    rest = list(parts)
    first = []
    for name, candidates in named.items():
        pick = next(p for c in candidates for p in rest if p["name"] == c)
        rest.remove(pick)
        renamed = dict(pick)
        renamed["name"] = name
        first.append(renamed)
    # Standing still, every wheel rests on the floor.
    still = []
    for w in wheels:
        x, _, z = w["position"]
        r = w["children"][0]["scale"][0] / 2
        q = dict(w)
        q["position"] = vec((x, GROUND + r, z))
        still.append(q)
    k = GARAGE_SCALE
    return scaled(shifted(first, dy=lift), k) + [obj("Model", children=scaled(shifted(rest + still, dy=lift), k))]


def _one_line(o):
    return json.dumps(o, separators=(", ", ": "))


def _garage_tractor_text(t, head):
    """Tractor t's showroom entry in the template's layout: one line per part."""
    kids = garage_children(t)
    lines = ['    {%s,' % _one_line(head)[1:-1], '     "children": [']
    body = [("      " + _one_line(k)) for k in kids]
    lines.append(",\n".join(body) + "]}")
    return "\n".join(lines)


def _card_text(text):
    """The garage cards' lines (Specs/Spec0..3) from the tractors' own figures."""
    for t in range(TRACTORS):
        start = text.index('{"name": "Spec%d"' % t)
        end = text.index('{"name": "Spec%d"' % (t + 1)) if t + 1 < TRACTORS else text.index('"name": "LeftArrow"')
        card = text[start:end]
        for name, line in content_tractors.card_lines(t).items():
            card = re.sub(r'("name": "%s".*?"text": )"[^"]*"' % name, lambda m: m.group(1) + json.dumps(line), card,
                          count=1, flags=re.S)
        text = text[:start] + card + text[end:]
    return text


def garage_text(text):
    """The garage template's text with the showroom's tractors and the cards'
    figures regenerated; every other line stays as it is."""
    text = _card_text(text)
    start = text.index('    {"name": "Tractor0"')
    end = text.index('  {"name": "Specs"')
    tail = text[start:end].rstrip()
    if not tail.endswith("]}]},"):
        raise ValueError("the showroom no longer ends where expected")
    old = json.loads(text)
    room = next(c for c in old["children"] if c["name"] == "Showroom")
    heads = []
    # The floor under them is the template's own, before the tractors.
    for t, tractor in enumerate(c for c in room["children"] if c["name"].startswith("Tractor")):
        heads.append({k: v for k, v in tractor.items() if k != "children"})
    entries = [_garage_tractor_text(t, h) for t, h in enumerate(heads)]
    new = text[:start] + ",\n".join(entries) + "]},\n" + text[end:]
    json.loads(new)  # still one valid object
    return new


def main(argv=None):
    p = generated.parser(__doc__, ("--garage", "regenerate the garage's showroom models"))
    args = p.parse_args(argv)
    if not args.garage:
        p.print_help()
        return 2
    with open(GARAGE) as f:
        text = f.read()
    return generated.write_or_check({GARAGE: garage_text(text)}, args.check,
                                    rerun="python3 tools/content_models.py --garage")


if __name__ == "__main__":
    sys.exit(main())
