#!/usr/bin/env python3
"""Writes the interface icons to content/resources/sprites/ (128 x 128 RGBA PNG).

Every icon is white on transparent, so an Image's colour tints it. Shapes are
signed distance fields turned into antialiased coverage; the outputs are committed
and the build never runs this script. The same run always writes the same bytes.
An Image names an icon as "sprites/<name>" (docs/look.md lists them).

    python3 tools/make_sprites.py            # rewrites the icons
    python3 tools/make_sprites.py --check    # exits 1 if a committed icon is stale
"""
import math
import os
import sys

from generated import ROOT, write_or_check
import png_file

SIZE = 128
OUT = os.path.join(ROOT, "content", "resources", "sprites")


# ---------------------------------------------------------------- distance fields
# Coordinates run -1..1 across the icon, y up; a field is negative inside.

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(cx, cy, hw, hh, radius=0.0):
    def f(x, y):
        qx = abs(x - cx) - hw + radius
        qy = abs(y - cy) - hh + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return f


def segment(ax, ay, bx, by, r):
    """A capsule: the segment a-b widened by r, with round ends."""
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy

    def f(x, y):
        t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
        return math.hypot(x - ax - dx * t, y - ay - dy * t) - r
    return f


def polygon(points):
    n = len(points)

    def f(x, y):
        d = float("inf")
        sign = 1.0
        j = n - 1
        for i in range(n):
            xi, yi = points[i]
            xj, yj = points[j]
            ex, ey = xj - xi, yj - yi
            wx, wy = x - xi, y - yi
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            d = min(d, math.hypot(wx - ex * t, wy - ey * t))
            # Crossing count along +x decides inside.
            if (yi > y) != (yj > y) and x < xi + (y - yi) * ex / ey:
                sign = -sign
            j = i
        return sign * d
    return f


def ring(cx, cy, r, width):
    c = circle(cx, cy, r)
    return lambda x, y: abs(c(x, y)) - width / 2


def arc(cx, cy, r, width, start, end):
    """Part of a ring from angle start to end (degrees, anticlockwise from +x), round ends."""
    a0, a1 = math.radians(start), math.radians(end)
    ends = [segment(cx + r * math.cos(a), cy + r * math.sin(a), cx + r * math.cos(a), cy + r * math.sin(a), width / 2)
            for a in (a0, a1)]

    def f(x, y):
        a = math.atan2(y - cy, x - cx)
        while a < a0:
            a += 2 * math.pi
        if a <= a1:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        return min(e(x, y) for e in ends)
    return f


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def minus(a, *bs):
    return lambda x, y: max(a(x, y), *(-b(x, y) for b in bs))


def rotated(f, degrees, cx=0.0, cy=0.0):
    c, s = math.cos(math.radians(-degrees)), math.sin(math.radians(-degrees))
    return lambda x, y: f(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c)


def mirrored_x(f):
    return lambda x, y: f(-x, y)


# ---------------------------------------------------------------- the icons

def coin():
    # A disc with a groove inside its rim and a star stamped through the middle.
    return minus(circle(0, 0, 0.9), ring(0, 0, 0.7, 0.08), star_shape(0, -0.03, 0.46, 0.2))


def star_shape(cx, cy, outer, inner):
    pts = []
    for i in range(10):
        a = math.radians(90 + 36 * i)
        r = outer if i % 2 == 0 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def star():
    return star_shape(0, -0.06, 0.95, 0.42)


def lock():
    body = box(0, -0.32, 0.66, 0.52, 0.14)
    shackle = union(arc(0, 0.3, 0.4, 0.18, 0, 180), segment(-0.4, 0.3, -0.4, 0.1, 0.09), segment(0.4, 0.3, 0.4, 0.1, 0.09))
    keyhole = union(circle(0, -0.24, 0.13), polygon([(-0.07, -0.28), (0.07, -0.28), (0.11, -0.6), (-0.11, -0.6)]))
    return union(minus(body, keyhole), shackle)


def arrow_right():
    # A bold chevron: two round-capped strokes meeting at the tip.
    return union(segment(-0.25, 0.62, 0.35, 0.0, 0.16), segment(-0.25, -0.62, 0.35, 0.0, 0.16))


def arrow_left():
    return mirrored_x(arrow_right())


def steering_wheel():
    rim = ring(0, 0, 0.78, 0.2)
    hub = circle(0, 0, 0.2)
    spokes = union(segment(0, 0, -0.75, -0.12, 0.08), segment(0, 0, 0.75, -0.12, 0.08), segment(0, 0, 0, -0.75, 0.08))
    return union(rim, hub, spokes)


def steer_arrows():
    # The arrow-button input: a smaller chevron at each side.
    def shifted(f, dx, scale):
        return lambda x, y: f((x - dx) / scale, y / scale) * scale
    return union(shifted(arrow_left(), -0.45, 0.55), shifted(arrow_right(), 0.45, 0.55))


def handbrake():
    # The dashboard sign: a P in a ring between two brackets.
    ring_ = ring(0, 0, 0.5, 0.12)
    letter = union(segment(-0.14, -0.26, -0.14, 0.26, 0.07), arc(0.0, 0.11, 0.15, 0.11, -90, 90),
                   segment(-0.14, 0.26, 0.0, 0.26, 0.055), segment(-0.14, -0.04, 0.0, -0.04, 0.055))
    brackets = union(arc(0, 0, 0.8, 0.12, 130, 230), arc(0, 0, 0.8, 0.12, -50, 50))
    return union(ring_, letter, brackets)


def ribbed(pad, ribs, hw):
    """A pedal: a rounded plate with grip grooves across it."""
    _, cy, _, hh = pad
    grooves = [box(0, cy - hh + (i + 1) * 2 * hh / (ribs + 1), hw * 0.62, 0.035, 0.035) for i in range(ribs)]
    return minus(box(*pad, radius=0.12), *grooves)


def pedal_throttle():
    # Tall and narrow, hinged at its foot.
    return union(ribbed((0, 0.1, 0.38, 0.8), 5, 0.38), box(0, -0.86, 0.5, 0.07, 0.05))


def pedal_brake():
    # Wide and squat, its top leaning back: a brake pad seen from the seat.
    pad = polygon([(-0.86, -0.5), (0.86, -0.5), (0.7, 0.5), (-0.7, 0.5)])
    grooves = [box(0, y, 0.5, 0.035, 0.035) for y in (-0.2, 0.0, 0.2)]
    return minus(lambda x, y: pad(x, y) - 0.1, *grooves)


def settings():
    teeth = [rotated(box(0, 0.78, 0.15, 0.17, 0.04), 45 * i) for i in range(8)]
    gear = union(circle(0, 0, 0.66), *teeth)
    return minus(gear, circle(0, 0, 0.28))


def play():
    # Rounded by taking the field a little outside a smaller triangle.
    tri = polygon([(-0.42, 0.62), (-0.42, -0.62), (0.62, 0.0)])
    return lambda x, y: tri(x, y) - 0.1


def home():
    roof = polygon([(-0.92, 0.08), (0.0, 0.86), (0.92, 0.08), (0.74, -0.1), (0.0, 0.52), (-0.74, -0.1)])
    walls = box(0, -0.38, 0.56, 0.46, 0.06)
    door = box(0, -0.56, 0.16, 0.3, 0.04)
    chimney = box(0.5, 0.58, 0.1, 0.2)
    return union(roof, minus(walls, door), chimney)


def restart():
    # Three quarters of a ring turning anticlockwise, with its arrowhead at the top.
    head = polygon([(0.06, 0.98), (0.06, 0.34), (-0.38, 0.66)])
    return union(arc(0, 0, 0.66, 0.2, 110, 400), head)


def sound():
    speaker = polygon([(-0.86, 0.26), (-0.5, 0.26), (-0.06, 0.66), (-0.06, -0.66), (-0.5, -0.26), (-0.86, -0.26)])
    waves = [arc(-0.06, 0, r, 0.13, -45, 45) for r in (0.4, 0.72)]
    return union(speaker, *waves)


def music():
    heads = [rotated(box(cx, -0.56, 0.22, 0.16, 0.15), -20, cx, -0.56) for cx in (-0.42, 0.5)]
    stems = [box(cx + 0.17, 0.04, 0.06, 0.6) for cx in (-0.42, 0.5)]
    beam = polygon([(-0.31, 0.64), (0.73, 0.86), (0.73, 0.6), (-0.31, 0.38)])
    return union(beam, *heads, *stems)


def pause():
    return union(box(-0.32, 0, 0.17, 0.66, 0.07), box(0.32, 0, 0.17, 0.66, 0.07))


def heart():
    lobes = union(circle(-0.38, 0.3, 0.44), circle(0.38, 0.3, 0.44))
    point = polygon([(-0.8, 0.16), (0.8, 0.16), (0.0, -0.84)])
    return union(lobes, point)


def tractor():
    rear = minus(circle(-0.42, -0.34, 0.5), circle(-0.42, -0.34, 0.2))
    front = minus(circle(0.58, -0.52, 0.32), circle(0.58, -0.52, 0.12))
    body = minus(union(box(0.28, -0.02, 0.58, 0.22, 0.06), box(-0.3, 0.34, 0.36, 0.46, 0.08)),
                 box(-0.3, 0.46, 0.22, 0.2, 0.04), circle(-0.42, -0.34, 0.58), circle(0.58, -0.52, 0.4))
    exhaust = box(0.5, 0.36, 0.06, 0.2)
    return union(rear, front, body, exhaust)


def levels():
    return union(*(box(x, y, 0.34, 0.34, 0.1) for x in (-0.44, 0.44) for y in (-0.44, 0.44)))


def joystick():
    # The round plate of the walking stick: a faint disc inside a clear rim.
    rim = ring(0, 0, 0.94, 0.08)
    disc = circle(0, 0, 0.9)
    return lambda x, y: (rim(x, y), 0.25 * (disc(x, y) <= 0))


def face(mood):
    """A round face from 0 (cross) to 4 (delighted): the mouth bends with the mood."""
    def make():
        bend = (mood - 2) * 0.16
        mouth = []
        for i in range(9):
            t = -1 + i / 4
            mouth.append(segment(0.42 * t, -0.36 - bend * (1 - t * t), 0.42 * (t + 0.25), -0.36 - bend * (1 - (t + 0.25) ** 2), 0.06))
        mouth = union(*mouth[:8])
        eyes = union(circle(-0.3, 0.22, 0.11), circle(0.3, 0.22, 0.11))
        return minus(circle(0, 0, 0.92), eyes, mouth)
    return make


def camera():
    # A box camera: the lens as a ring and a dot cut into the body, the viewfinder on top.
    body = box(0, -0.12, 0.86, 0.56, 0.14)
    lens = union(ring(0, -0.12, 0.34, 0.1), circle(0, -0.12, 0.14))
    viewfinder = box(-0.36, 0.5, 0.24, 0.12, 0.05)
    return union(minus(body, circle(0, -0.12, 0.46)), lens, viewfinder)


def ad_choices():
    """An "i" in a ring: the mark beside a native ad that says it is one."""
    return union(ring(0, 0, 0.8, 0.14), circle(0, 0.36, 0.13), segment(0, -0.44, 0, 0.1, 0.12))


ICONS = {
    "coin": coin, "lock": lock, "star": star, "arrow_left": arrow_left, "arrow_right": arrow_right,
    "steering_wheel": steering_wheel, "steer_arrows": steer_arrows, "handbrake": handbrake,
    "pedal_throttle": pedal_throttle, "pedal_brake": pedal_brake,
    "settings": settings, "play": play, "home": home, "restart": restart, "sound": sound, "music": music,
    "pause": pause, "heart": heart, "tractor": tractor, "levels": levels, "joystick": joystick,
    "face0": face(0), "face1": face(1), "face2": face(2), "face3": face(3), "face4": face(4),
    "radar_ring": lambda: ring(0, 0, 0.94, 0.1), "ad_choices": ad_choices, "camera": camera,
}


# ---------------------------------------------------------------- the radar's icons
# Unlike the icons above these keep their own colours (the radar fades them with
# a white tint): a filled shape inside a dark outline, so it reads over the map.

RADAR_SIZE = 64
RADAR_OUTLINE = 0.14  # in icon units (-1..1)
RADAR_INK = (20, 24, 18)


def radar_player():
    # Pointing up: north, or the tractor's heading when the map turns.
    return polygon([(0.0, 0.8), (0.62, -0.66), (0.0, -0.34), (-0.62, -0.66)])


def radar_checkpoint():
    return lambda x, y: abs(x) + abs(y) - 0.62


def radar_next():
    return star_shape(0, -0.04, 0.84, 0.4)


def radar_parking():
    plate = box(0, 0, 0.68, 0.68, 0.16)
    letter = union(segment(-0.2, -0.42, -0.2, 0.42, 0.11), arc(-0.02, 0.16, 0.24, 0.2, -90, 90),
                   segment(-0.2, 0.4, -0.02, 0.4, 0.1), segment(-0.2, -0.08, -0.02, -0.08, 0.1))
    return plate, letter


def radar_trolley():
    bed = box(0, 0.12, 0.7, 0.36, 0.08)
    wheels = union(circle(-0.4, -0.42, 0.2), circle(0.4, -0.42, 0.2))
    return union(bed, wheels, segment(0.7, 0.02, 0.9, 0.02, 0.07))


def radar_field():
    plate = box(0, 0, 0.68, 0.68, 0.12)
    rows = union(*(segment(-0.46, y, 0.46, y, 0.06) for y in (-0.34, 0.0, 0.34)))
    return plate, rows


def radar_traffic():
    body = box(0, 0, 0.44, 0.74, 0.22)
    glass = box(0, 0.3, 0.3, 0.14, 0.05)
    return body, glass


# name: (shape, fill colour, colour of the detail cut into it)
RADAR_ICONS = {
    "radar_player": (radar_player, (255, 255, 255), None),
    "radar_checkpoint": (radar_checkpoint, (120, 200, 255), None),
    "radar_next": (radar_next, (255, 202, 40), None),
    "radar_parking": (radar_parking, (45, 110, 215), (255, 255, 255)),
    "radar_trolley": (radar_trolley, (214, 128, 52), None),
    "radar_field": (radar_field, (92, 178, 70), (40, 96, 30)),
    "radar_traffic": (radar_traffic, (225, 60, 52), (40, 40, 48)),
}


# The menu's promotion pictures and its icon ad: other games of ours, drawn in
# their own colours like the radar's icons so they read as pictures, not buttons.
PROMO_ICONS = {
    "promo_tractor": (tractor, (214, 128, 52), None),
    "promo_fields": (radar_field, (92, 178, 70), (40, 96, 30)),
    "promo_stars": (radar_next, (255, 202, 40), None),
    "ad_icon": (heart, (225, 60, 52), None),
}


def radar_raster(make, fill, detail, size=RADAR_SIZE):
    """Rows top-down: the shape in its colour (and its detail in another) over a
    dark outline, on transparent."""
    shape = make()
    shape, inside = shape if isinstance(shape, tuple) else (shape, None)

    def pixel_at(x, y, pixel):
        d = shape(x, y)
        body = max(0.0, min(1.0, 0.5 - d / pixel))
        edge = max(0.0, min(1.0, 0.5 - (d - RADAR_OUTLINE) / pixel))
        colour = fill
        if inside is not None:
            t = max(0.0, min(1.0, 0.5 - inside(x, y) / pixel))
            colour = tuple(a + (b - a) * t for a, b in zip(fill, detail))
        rgb = tuple(int(round(k + (c - k) * body)) for k, c in zip(RADAR_INK, colour)) if edge > 0 else fill
        return bytes(rgb + (int(round(edge * 255)),))

    return sample(pixel_at, size)


# ---------------------------------------------------------------- rasterising

def sample(pixel_at, size):
    """Rows top-down of the RGBA bytes `pixel_at(x, y, pixel)` gives at each pixel's
    centre, x and y in [-1, 1] with y up, `pixel` the width of one."""
    pixel = 2.0 / size
    rows = []
    for j in range(size):
        y = 1.0 - (j + 0.5) * pixel
        rows.append(b"".join(pixel_at(-1.0 + (i + 0.5) * pixel, y, pixel) for i in range(size)))
    return rows


def raster(field, size=SIZE):
    """Rows top-down of white RGBA pixels whose alpha is the shape's coverage."""
    def pixel_at(x, y, pixel):
        d = field(x, y)
        # A field may answer (distance, alpha inside): a plate drawn faint under its rim.
        d, inner = d if isinstance(d, tuple) else (d, 0.0)
        cover = max(inner, min(1.0, 0.5 - d / pixel))
        # White even where transparent: filtering never darkens the edges.
        return bytes((255, 255, 255, int(round(cover * 255))))

    return sample(pixel_at, size)


def png(rows, size=SIZE):
    return png_file.encode(size, size, rows)


def outputs():
    out = {os.path.join(OUT, name + ".png"): png(raster(make())) for name, make in ICONS.items()}
    for name, (make, fill, detail) in {**RADAR_ICONS, **PROMO_ICONS}.items():
        out[os.path.join(OUT, name + ".png")] = png(radar_raster(make, fill, detail), RADAR_SIZE)
    return out


if __name__ == "__main__":
    sys.exit(write_or_check(outputs(), doc=__doc__))
