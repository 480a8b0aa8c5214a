#!/usr/bin/env python3
"""Scenery for the levels, built from the renderer's unit primitives: ground,
roads and tracks, trees, hedges, fences, farm buildings, town houses, water,
rocks and mountains.

Functions return plain dicts in the scene format: most return a list of parts
placed in their parent's space (no holder object, so a grove of trees costs
only its parts); buildings come as one unscaled holder, turned to face its
street. No drawn part carries a collider: what a tractor cannot drive through
gets its own invisible "...Solid" object (solid()), a static box sized to what
it stands for, beside its look. Water is a "respawn" volume (wet()).
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_models import DARK, material, part  # noqa: E402
from scene_dict import box, obj, rounded, vec  # noqa: E402

# Heights of flat layers above the ground's top (y 0): each lies clear of the
# one below it at the driving camera's distances.
LIFT_GROUND = 0.0
LIFT_AREA = 0.01       # town paving, yards, rough ground
LIFT_FIELD = 0.015     # a field's fresh bed (its worked patches lie at 0.02)
LIFT_SURFACE = 0.025   # the road surfaces of the hauls
LIFT_ROAD = 0.03       # roads and tracks
LIFT_MARK = 0.04       # paint on roads and bays

# Metres one texture tile covers on the ground.
TILE = {"grass": 6.0, "asphalt": 5.0, "dirt_track": 5.0, "paving": 4.0, "soil": 4.0, "rock": 4.0, "water": 6.0,
        "wheat": 4.0, "crop_rows": 3.0, "stubble": 3.0, "ploughed": 2.0}


def solid(name, at, size, yaw=0.0, base=0.0):
    """A static box `size` (x, y, z) standing at `at` (x, z) from `base` up,
    turned by `yaw`: what stops a tractor at a piece of scenery."""
    keys = {"position": vec((at[0], base, at[1]))}
    if yaw:
        keys["rotation"] = [0, rounded(yaw), 0]
    return obj(name + "Solid", [box(vec(size), vec((0, size[1] / 2.0, 0)))], **keys)


RESPAWN_TAG = "respawn"


def wet(name, at, size, depth=1.5):
    """A trigger over water, tagged "respawn": driving in costs a life and puts
    the tractor back at its last checkpoint."""
    return obj(name + "Respawn", [box(vec((size[0], depth, size[1])), vec((0, depth / 2.0, 0)), trigger=True)],
               tag=RESPAWN_TAG, position=vec((at[0], 0, at[1])))


def scrolling(water_part, speed=0.03):
    """The part with a Water component that drifts its texture (texture widths a second)."""
    water_part["components"].append({"type": "Water", "scrollSpeed": speed})
    return water_part


def ground_look(name, texture, colour, size, lift=LIFT_AREA, position=(0, 0)):
    """A flat textured rectangle of `size` (x, z) metres, centred at `position`."""
    sx, sz = size
    tile = TILE.get(texture, 4.0)
    look = material(name, colour, texture, (sx / tile, sz / tile))
    return part(name, "plane", (position[0], lift, position[1]), (sx, 1, sz), look)


def yaw_between(a, b):
    """Degrees of yaw that turn +z from point a towards point b (x, z)."""
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


def strip(name, a, b, width, texture, colour, lift=LIFT_ROAD, across=None):
    """A flat strip from a to b (x, z), `width` wide: a road, track or line.
    `across` tiles the texture that many times across (else by TILE)."""
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    tile = TILE.get(texture, 4.0)
    scale = (across if across else width / tile, length / tile)
    look = material(name, colour, texture, scale)
    mid = ((a[0] + b[0]) / 2, lift, (a[1] + b[1]) / 2)
    return part(name, "plane", mid, (width, 1, length), look, (0, yaw_between(a, b), 0))


def joint(name, at, width, texture, colour, lift=LIFT_ROAD):
    """A disc that fills the corner where two strips meet."""
    tile = TILE.get(texture, 4.0)
    look = material(name, colour, texture, (width / tile, width / tile))
    return part(name, "cylinder", (at[0], lift - 0.004, at[1]), (width, 0.01, width), look)


ASPHALT = (0.85, 0.85, 0.88)
DIRT = (1.0, 1.0, 1.0)


def centre_line(name, a, b):
    """A dashed white line from a to b (x, z): 3 m dashes, 3 m gaps."""
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    p = strip(name, a, b, 0.18, "lane_dash", (1, 1, 1), LIFT_MARK)
    p["components"][0]["material"] = material("CentreLine", (1, 1, 1), "lane_dash", (1, length / 6.0))
    return p


def road(name, points, width, kind="asphalt", lines=True):
    """A road through `points` (x, z): strips joined by discs; an asphalt road
    gets a dashed centre line."""
    texture = "asphalt" if kind == "asphalt" else "dirt_track"
    colour = ASPHALT if kind == "asphalt" else DIRT
    across = None if kind == "asphalt" else 1
    parts = []
    for i in range(len(points) - 1):
        parts.append(strip("%s%d" % (name, i), points[i], points[i + 1], width, texture, colour, across=across))
        if kind == "asphalt" and lines:
            parts.append(centre_line("%sLine%d" % (name, i), points[i], points[i + 1]))
    for i in range(1, len(points) - 1):
        parts.append(joint("%sBend%d" % (name, i), points[i], width, texture, colour))
    return parts


# ---------------------------------------------------------------- plants

BARK = material("Bark", (0.85, 0.80, 0.75), "bark", (2, 1))
LEAVES = [material("Leaves", (0.85, 1.0, 0.85), "leaves", (2, 2)),
          material("LeavesDark", (0.62, 0.80, 0.62), "leaves", (2, 2)),
          material("LeavesAutumn", (1.0, 0.85, 0.55), "leaves", (2, 2))]
PINE = material("Pine", (0.45, 0.65, 0.50), "leaves", (3, 2))


def tree(name, at, height=6.0, kind="oak", shade=0):
    """One tree standing at (x, z): an oak (round crown), a pine (two cones) or
    a poplar (tall narrow crown)."""
    x, z = at
    h = height
    trunk = solid(name, at, (0.4 if kind == "oak" else 0.3, h * 0.4, 0.4 if kind == "oak" else 0.3))
    return _tree_look(name, x, z, h, kind, shade) + [trunk]


def _tree_look(name, x, z, h, kind, shade):
    if kind == "pine":
        return [part(name + "Trunk", "cylinder", (x, h * 0.15, z), (0.3, h * 0.3, 0.3), BARK),
                part(name + "Lower", "cone", (x, h * 0.45, z), (h * 0.42, h * 0.55, h * 0.42), PINE),
                part(name + "Upper", "cone", (x, h * 0.75, z), (h * 0.3, h * 0.45, h * 0.3), PINE)]
    if kind == "poplar":
        return [part(name + "Trunk", "cylinder", (x, h * 0.2, z), (0.3, h * 0.4, 0.3), BARK),
                part(name + "Crown", "sphere", (x, h * 0.62, z), (h * 0.25, h * 0.75, h * 0.25), LEAVES[shade % 3])]
    return [part(name + "Trunk", "cylinder", (x, h * 0.22, z), (0.4, h * 0.44, 0.4), BARK),
            part(name + "Crown", "sphere", (x, h * 0.62, z), (h * 0.6, h * 0.5, h * 0.6), LEAVES[shade % 3]),
            part(name + "Top", "sphere", (x + h * 0.08, h * 0.8, z - h * 0.05), (h * 0.4, h * 0.36, h * 0.4),
                 LEAVES[shade % 3])]


def hedge(name, a, b, height=1.4, width=1.2):
    """A clipped hedge from a to b (x, z)."""
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    look = material("Hedge", (0.70, 0.85, 0.65), "leaves", (length / 3.0, 1))
    mid = ((a[0] + b[0]) / 2, height / 2, (a[1] + b[1]) / 2)
    yaw = yaw_between(a, b)
    return [part(name, "box", mid, (width, height, length), look, (0, yaw, 0)),
            solid(name, (mid[0], mid[2]), (width, height, length), yaw)]


def hay_bale(name, at, yaw=0.0, lying=True):
    look = material("Hay", (1, 1, 1), "hay", (2, 1))
    if lying:
        return [part(name, "cylinder", (at[0], 0.6, at[1]), (1.2, 1.2, 1.2), look, (0, yaw, 90)),
                solid(name, at, (1.2, 1.2, 1.2), yaw)]
    return [part(name, "cylinder", (at[0], 0.6, at[1]), (1.3, 1.2, 1.3), look), solid(name, at, (1.2, 1.2, 1.2))]


# ---------------------------------------------------------------- fences

FENCE = material("FenceWood", (0.80, 0.70, 0.55), "planks", (1, 1))
RAIL = material("FenceRail", (0.85, 0.75, 0.60), "planks", (6, 1))


def fence(name, a, b, posts=4.0, height=1.1):
    """A post-and-rail fence from a to b (x, z): two rails the whole length and
    a post every `posts` metres."""
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    yaw = yaw_between(a, b)
    mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
    parts = [part(name + "RailTop", "box", (mid[0], height * 0.85, mid[1]), (0.06, 0.14, length), RAIL, (0, yaw, 0)),
             part(name + "RailLow", "box", (mid[0], height * 0.45, mid[1]), (0.06, 0.14, length), RAIL, (0, yaw, 0))]
    n = max(1, int(round(length / posts)))
    for i in range(n + 1):
        t = i / n
        x, z = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
        parts.append(part("%sPost%d" % (name, i), "box", (x, height / 2, z), (0.14, height, 0.14), FENCE, (0, yaw, 0)))
    parts.append(solid(name, mid, (0.14, height, length + 0.14), yaw))
    return parts


# ---------------------------------------------------------------- buildings

def gable(name, width, depth, eave, roof_look, overhang=0.35, thickness=0.12, fill_look=None):
    """A 45-degree gable roof over a building `width` wide (x) and `depth` deep
    (z) whose walls end at `eave`: the triangle of the gable ends (a square
    prism turned on its edge, its lower half inside the walls) and two roof
    planes."""
    a = width / math.sqrt(2)
    slope = a + overhang
    parts = [part(name + "Gable", "box", (0, eave, 0), (a, a, depth), fill_look or roof_look, (0, 0, 45))]
    off = thickness / 2 / math.sqrt(2)
    for side, n in ((-1, "Left"), (1, "Right")):
        parts.append(part(name + "Roof" + n, "box", (side * (width / 4 + off), eave + width / 4 + off, 0),
                          (slope, thickness, depth + 2 * overhang), roof_look, (0, 0, -side * 45)))
    return parts


def _facade(width, height, depth, wall, windows, door_look, rows=2, front=True):
    """Door and window rows on the +z face of a box of walls centred on x."""
    z = depth / 2 + 0.03
    parts = [part("Walls", "box", (0, height / 2, 0), (width, height, depth), wall),
             part("Door", "box", (0, 1.1, z), (1.1, 2.2, 0.06), door_look)]
    storey = height / rows
    for r in range(rows):
        y = storey * r + storey * 0.6
        if r == 0:
            for side, n in ((-1, "Left"), (1, "Right")):
                parts.append(part("Window%d%s" % (r, n), "box", (side * width * 0.3, y, z),
                                  (width * 0.22, storey * 0.38, 0.06), windows))
        else:
            parts.append(part("Window%d" % r, "box", (0, y, z), (width * 0.7, storey * 0.36, 0.06), windows))
    if front:
        parts.append(part("BackWindows", "box", (0, storey * 0.6, -z), (width * 0.7, storey * 0.36, 0.06), windows))
    return parts


WINDOW = material("Window", (0.62, 0.78, 0.88))
ROOF_RED = material("RoofTiles", (0.70, 0.30, 0.22), "roof_tiles", (3, 4))
ROOF_GREY = material("Slate", (0.45, 0.47, 0.52), "roof_tiles", (3, 4))


def barn(name, at, yaw):
    """A red plank barn with a grey roof, big doors towards +z (turned by yaw)."""
    w, d, h = 9.0, 12.0, 5.0
    red = material("BarnRed", (0.72, 0.16, 0.12), "planks", (6, 2))
    white = material("BarnTrim", (0.92, 0.90, 0.85))
    roof = material("BarnRoof", (0.40, 0.42, 0.46), "roof_tiles", (4, 6))
    z = d / 2 + 0.04
    parts = [part("Walls", "box", (0, h / 2, 0), (w, h, d), red), solid("Walls", (0, 0), (w, h + w / 2, d + 0.2))]
    parts += gable("", w, d, h, roof, fill_look=red)
    parts += [
        part("Doors", "box", (0, 1.9, z), (3.6, 3.8, 0.08), material("BarnDoor", (0.60, 0.12, 0.09), "planks", (4, 2))),
        part("DoorFrame", "box", (0, 3.9, z), (3.9, 0.2, 0.1), white),
        part("BraceA", "box", (0, 1.9, z + 0.03), (0.18, 5.2, 0.04), white, (0, 0, 43)),
        part("BraceB", "box", (0, 1.9, z + 0.03), (0.18, 5.2, 0.04), white, (0, 0, -43)),
        part("Loft", "box", (0, 6.0, z), (1.6, 1.4, 0.08), white),
    ]
    return obj(name, children=parts, position=vec((at[0], 0, at[1])), rotation=[0, rounded(yaw), 0])


def silo(name, at, height=10.0, radius=2.0):
    steel = material("Silo", (0.78, 0.80, 0.82))
    return [part(name + "Body", "cylinder", (at[0], height / 2, at[1]), (2 * radius, height, 2 * radius), steel),
            part(name + "Dome", "sphere", (at[0], height, at[1]), (2 * radius, radius * 1.2, 2 * radius), steel),
            part(name + "Band", "cylinder", (at[0], height * 0.3, at[1]), (2 * radius + 0.08, 0.3, 2 * radius + 0.08),
                 material("SiloBand", (0.35, 0.38, 0.42))),
            solid(name, at, (2 * radius, height + radius * 0.6, 2 * radius))]


def farmhouse(name, at, yaw):
    """A white two-storey farmhouse with a tiled roof and a chimney."""
    w, d, h = 8.0, 7.0, 5.6
    wall = material("Plaster", (0.95, 0.93, 0.86))
    parts = _facade(w, h, d, wall, WINDOW, material("FrontDoor", (0.25, 0.35, 0.22)))
    parts += gable("", w, d, h, ROOF_RED, fill_look=wall)
    parts.append(solid("Walls", (0, 0), (w, h + w / 2, d + 0.1)))
    brick = material("Brick", (1, 1, 1), "bricks", (1, 2))
    parts += [part("Chimney", "box", (2.0, h + 2.6, -1.0), (0.7, 2.2, 0.7), brick),
              part("Porch", "box", (0, 2.5, d / 2 + 0.7), (2.4, 0.12, 1.4), ROOF_RED),
              part("Step", "box", (0, 0.1, d / 2 + 0.5), (1.8, 0.2, 1.0), material("Stone", (0.70, 0.68, 0.64)))]
    return obj(name, children=parts, position=vec((at[0], 0, at[1])), rotation=[0, rounded(yaw), 0])


HOUSE_WALLS = [
    material("BrickWall", (1, 1, 1), "bricks", (3, 3)),
    material("PlasterCream", (0.95, 0.88, 0.70)),
    material("PlasterBlue", (0.70, 0.80, 0.90)),
    material("BrickPale", (1.0, 0.92, 0.85), "bricks", (3, 3)),
    material("PlasterPink", (0.94, 0.76, 0.72)),
]
DOORS = [material("DoorGreen", (0.18, 0.40, 0.25)), material("DoorBlue", (0.15, 0.25, 0.50)),
         material("DoorRed", (0.55, 0.12, 0.10))]


def town_house(name, at, yaw, style=0, storeys=2, width=7.0):
    """A terraced town house facing +z (turned by yaw)."""
    h = 3.0 * storeys
    d = 8.0
    wall = HOUSE_WALLS[style % len(HOUSE_WALLS)]
    parts = _facade(width, h, d, wall, WINDOW, DOORS[style % len(DOORS)], rows=storeys, front=False)
    parts += gable("", width, d, h, ROOF_GREY if style % 2 else ROOF_RED, overhang=0.25, fill_look=wall)
    parts.append(solid("Walls", (0, 0), (width, h + width / 2, d + 0.1)))
    return obj(name, children=parts, position=vec((at[0], 0, at[1])), rotation=[0, rounded(yaw), 0])


def street_lamp(name, at):
    return [part(name + "Pole", "cylinder", (at[0], 2.5, at[1]), (0.14, 5.0, 0.14), DARK),
            part(name + "Lamp", "sphere", (at[0], 5.1, at[1]), (0.45, 0.35, 0.45),
                 material("LampGlass", (1.0, 0.95, 0.75))),
            solid(name, at, (0.14, 5.0, 0.14))]


# ---------------------------------------------------------------- water and stone



def pond(name, at, radius=7.0):
    """A round pond with a muddy shore and a few reeds; the water drifts."""
    x, z = at
    reed = material("Reed", (0.40, 0.55, 0.20))
    parts = [part(name + "Shore", "cylinder", (x, 0.004, z), (2 * radius + 2.4, 0.01, 2 * radius + 1.6),
                  material("Mud", (0.55, 0.45, 0.32), "soil", (4, 4))),
             scrolling(part(name + "Water", "cylinder", (x, 0.014, z), (2 * radius, 0.01, 2 * radius - 0.8),
                            material("Water", (0.85, 0.95, 1.0), "water", (radius / 3, radius / 3))))]
    for i, (a, r) in enumerate(((20, 1.0), (65, 1.05), (200, 0.98), (250, 1.02), (320, 1.0))):
        rad = math.radians(a)
        at_shore = (x + math.cos(rad) * radius * r, 0.6, z + math.sin(rad) * radius * r)
        parts.append(part("%sReed%d" % (name, i), "cone", at_shore, (0.5, 1.2, 0.5), reed))
    # The box inside the round water: the shore stays dry to drive on.
    parts.append(wet(name, at, (2 * radius * 0.8, (2 * radius - 0.8) * 0.8)))
    return parts


def ditch(name, centre, size):
    """The wet ditch beside a course: a muddy channel of water."""
    return [ground_look(name + "Bank", "soil", (0.60, 0.50, 0.36), (size[0] + 2, size[1] + 2), LIFT_AREA, centre),
            scrolling(ground_look(name, "water", (0.75, 0.85, 0.80), size, LIFT_ROAD, centre), 0.05)]


ROCK = material("Rock", (0.85, 0.83, 0.80), "rock", (2, 1))


def rock(name, at, size, yaw=0.0, sink=0.3, solid_box=True):
    """A boulder: a squashed sphere `size` (x, y, z) sunk a little into the ground,
    with a box inside it (`solid_box` False for a look whose owner collides)."""
    sx, sy, sz = size
    top = sy - sink * sy / 2
    look = [part(name, "sphere", (at[0], sy / 2 - sink * sy / 2, at[1]), (sx, sy, sz), ROCK, (0, yaw, 0))]
    return look + [solid(name, at, (sx * 0.75, top * 0.9, sz * 0.75), yaw)] if solid_box else look


def mountain(name, at, radius, height, snow=True):
    """A distant peak: a rocky cone, a snow cap on the tallest."""
    rockface = material("MountainRock", (0.58, 0.62, 0.60), "rock", (14, 5))
    parts = [part(name, "cone", (at[0], height / 2, at[1]), (2 * radius, height, 2 * radius), rockface)]
    if snow:
        cap = height * 0.2
        parts.append(part(name + "Snow", "cone", (at[0], height - cap / 2 + 0.02 * height, at[1]),
                          (2 * radius * cap / height * 1.04, cap * 1.04, 2 * radius * cap / height * 1.04),
                          material("Snow", (0.96, 0.97, 1.0))))
    return parts


def hill(name, at, radius, height, texture="grass"):
    """A low rounded hill: a flattened sphere half in the ground."""
    look = material("Hill", (0.85, 0.95, 0.85), texture, (radius / 4, radius / 8))
    return [part(name, "sphere", (at[0], 0, at[1]), (2 * radius, 2 * height, 2 * radius), look)]


# The playable ground of every level, inside the far hills: x and z bounds.
EDGE_X = (-125.0, 125.0)
EDGE_Z = (-50.0, 150.0)


def edge(name="Edge", height=2.4):
    """The world's edge, shared by every level: a tall hedge round the playable
    ground, too high for a tractor to climb, and under the ground a catch-all
    "respawn" volume for anything that still gets out."""
    (x0, x1), (z0, z1) = EDGE_X, EDGE_Z
    corners = [(x0, z0), (x1, z0), (x1, z1), (x0, z1)]
    parts = []
    for i, side in enumerate(("South", "East", "North", "West")):
        parts += hedge(name + side, corners[i], corners[(i + 1) % 4], height, 1.6)
    parts.append(obj(name + "Fall", [box((2400, 20, 2400), (0, 0, 0), trigger=True)], tag=RESPAWN_TAG,
                     position=[0, -40, 0]))
    return parts


# ---------------------------------------------------------------- road furniture

def gate(name, width=14.0, height=4.0):
    """A checkpoint arch straddling the road, centred on its parent."""
    post = material("GatePost", (0.95, 0.95, 0.95))
    banner = material("GateBanner", (0.98, 0.78, 0.10))
    return [part(name + "PostLeft", "box", (-width / 2, height / 2, 0), (0.3, height, 0.3), post),
            part(name + "PostRight", "box", (width / 2, height / 2, 0), (0.3, height, 0.3), post),
            solid(name + "PostLeft", (-width / 2, 0), (0.3, height, 0.3)),
            solid(name + "PostRight", (width / 2, 0), (0.3, height, 0.3)),
            part(name + "Banner", "box", (0, height - 0.4, 0), (width, 0.7, 0.12), banner)]


def bay_lines(name, size, colour=(0.98, 0.92, 0.25)):
    """The painted outline of a parking bay `size` (x, z), centred on its parent."""
    sx, sz = size
    paint = material("BayPaint", colour)
    t = 0.2
    return [part(name + "Front", "plane", (0, LIFT_MARK, sz / 2), (sx, 1, t), paint),
            part(name + "Back", "plane", (0, LIFT_MARK, -sz / 2), (sx, 1, t), paint),
            part(name + "Left", "plane", (-sx / 2, LIFT_MARK, 0), (t, 1, sz), paint),
            part(name + "Right", "plane", (sx / 2, LIFT_MARK, 0), (t, 1, sz), paint),
            part(name + "Mark", "plane", (0, LIFT_MARK, 0), (sx * 0.35, 1, sx * 0.35),
                 material("BayP", (1, 1, 1), "bay_mark"))]


def marker_look():
    """What the next checkpoint's marker shows: a floating arrow pointing down
    and a ring on the ground."""
    glow = material("MarkerGlow", (1.0, 0.85, 0.10, 0.85))
    return [part("Arrow", "cone", (0, 2.2, 0), (1.2, 1.4, 1.2), glow, (180, 0, 0)),
            part("Shaft", "cylinder", (0, 3.3, 0), (0.45, 1.0, 0.45), glow),
            part("Ring", "cylinder", (0, 0.03, 0), (3.0, 0.04, 3.0), material("MarkerRing", (1.0, 0.85, 0.10, 0.5)))]


def arrow_look():
    """The direction arrow: a shaft and a head along +z, which it turns to the goal."""
    green = material("ArrowGreen", (0.30, 0.90, 0.25, 0.9))
    # Big enough to read from the driving camera a few metres behind it.
    return [part("Shaft", "box", (0, 0, -0.5), (0.5, 0.24, 1.8), green),
            part("Head", "cone", (0, 0, 0.8), (1.2, 1.0, 0.32), green, (90, 0, 0))]


# ---------------------------------------------------------------- the two environments
#
# Every level starts at the origin facing +z and ends within 30 m either side of
# the z axis, at most 125 m ahead (see make_gameplay.route_points); the ditches lie
# 35 to 45 m out between z 20 and 60. The scenery below keeps clear of all that.

def _grove(prefix, spots, kind="oak", height=6.0):
    parts = []
    for i, (x, z) in enumerate(spots):
        h = height * (0.85 + 0.3 * ((i * 37) % 10) / 10.0)
        parts += tree("%s%d" % (prefix, i), (x, z), h, kind, shade=i)
    return parts


def _patchwork(prefix, fields):
    """Farmland around the play area: crop planes with hedges on two sides."""
    parts = []
    for i, (texture, colour, centre, size) in enumerate(fields):
        parts.append(ground_look("%s%d" % (prefix, i), texture, colour, size, LIFT_AREA, centre))
    return parts


def horizon(prefix="Far"):
    """Hills and snowy peaks far beyond the fields, into the fog: the same for
    every level, so it goes with the ground rather than an environment."""
    parts = []
    for i, (at, r, h) in enumerate((((-170, 230), 90, 26), ((150, 260), 110, 34), ((-30, 330), 120, 30),
                                   ((260, 120), 80, 22), ((-260, 90), 90, 24))):
        parts += hill("%sHill%d" % (prefix, i), at, r, h)
    for i, (at, r, h, snow) in enumerate((((-240, 520), 170, 85, True), ((120, 560), 200, 105, True),
                                         ((360, 470), 150, 75, True), ((-450, 380), 130, 60, False),
                                         ((470, 300), 120, 55, False))):
        parts += mountain("%sPeak%d" % (prefix, i), at, r, h, snow)
    return parts


def farm_environment(name):
    """The off-road levels' country: the farm yard beside the start, the lane
    out between fences, a pond, orchards, woods, farmland and the mountains."""
    kids = [
        ground_look("Yard", "soil", (0.80, 0.72, 0.60), (22, 26), LIFT_AREA, (-21, 6)),
        ground_look("HouseGarden", "grass", (1.05, 1.1, 0.95), (14, 20), LIFT_AREA, (19, 6)),
        ground_look("Lane", "dirt_track", (1, 1, 1), (5, 40), LIFT_AREA, (0, 4)),
        barn("Barn", (-24, 8), 90),
        farmhouse("Farmhouse", (18, 6), -90),
    ]
    parts = silo("Silo", (-26, -5)) + silo("SiloSmall", (-21, -6), 7.0, 1.4)
    parts += hay_bale("Bale0", (-13, 13), 10) + hay_bale("Bale1", (-13.5, 15.5), -5) + \
        hay_bale("Bale2", (-13.2, 14.2), 0, lying=False)
    # The lane's fences, open at the yard and the house.
    parts += fence("FenceLeftNear", (-9, -14), (-9, 1)) + fence("FenceLeftFar", (-9, 14), (-9, 26))
    parts += fence("FenceRightNear", (9, -14), (9, -2)) + fence("FenceRightFar", (9, 12), (9, 26))
    parts += fence("FenceGarden", (12, 16), (26, 16), posts=3.5) + fence("FenceGardenBack", (26, -4), (26, 16))
    parts += pond("Pond", (-26, 34))
    parts += _grove("Orchard", [(32 + 5 * (i % 3), -8 + 7 * (i // 3)) for i in range(9)], "oak", 4.5)
    parts += _grove("RowLeft", [(-52 - (i * 7) % 9, 12 + i * 18) for i in range(6)], "oak", 7.0)
    parts += _grove("RowRight", [(52 + (i * 5) % 9, 16 + i * 18) for i in range(6)], "poplar", 9.0)
    parts += _grove("Wood", [(-75 - (i * 13) % 30, 60 + i * 11) for i in range(9)], "pine", 11.0)
    parts += _grove("Back", [(-30 + i * 12, -32 - (i % 2) * 5) for i in range(6)], "oak", 7.5)
    parts += _grove("HouseTrees", [(25, 20), (24, -6)], "poplar", 10.0)
    parts += _patchwork("Farmland", [
        ("wheat", (1, 1, 1), (75, 100), (40, 60)),
        ("crop_rows", (1, 1, 1), (-110, 150), (50, 50)),
        ("ploughed", (0.9, 0.8, 0.75), (80, 25), (30, 40)),
        ("stubble", (1, 1, 1), (-70, -20), (30, 28)),
        ("wheat", (1, 1, 1), (0, 175), (90, 40)),
        ("crop_rows", (1, 1, 1), (95, 175), (60, 40)),
    ])
    parts += hedge("HedgeEast", (54, 68), (54, 132)) + hedge("HedgeNorth", (-45, 154), (45, 154))
    parts += hedge("HedgeWest", (-84, 124), (-84, 176))
    return obj(name, children=kids + parts, active=False)


def town_environment(name):
    """The city levels' town: the high street out of the start between terraced
    houses, lamps and trees, a cross street, taller blocks behind, a church."""
    kids = [
        ground_look("Paving", "paving", (1, 1, 1), (36, 96), LIFT_AREA, (0, 6)),
        ground_look("ParkGrass", "grass", (1.05, 1.1, 1.0), (40, 30), LIFT_AREA, (-45, 75)),
    ]
    parts = road("HighStreet", [(0, -42), (0, 47)], 9)
    parts += road("CrossStreet", [(-80, 52), (80, 52)], 9)
    houses = []
    for side, n in ((-1, "West"), (1, "East")):
        for i in range(6):
            z = -26 + i * 12
            houses.append(town_house("House%s%d" % (n, i), (side * 19, z), -side * 90, style=i + (side > 0) * 2,
                                     storeys=2 + (i + side) % 2, width=10.5))
        # Lamps and trees in one line along the pavement's outer edge, clear of
        # the routes that leave the street with a sprayer's boom spread, and
        # none at the corner where the courses turn off towards their fields.
        for i in range(4):
            parts += street_lamp("Lamp%s%d" % (n, i), (side * 10.5, -24 + i * 20))
        parts += _grove("StreetTree%s" % n, [(side * 10.5, -14 + i * 20) for i in range(3)], "poplar", 7.0)
        # Taller blocks behind the terraces.
        for i in range(4):
            z = -24 + i * 18
            h = 10 + (i * 3 + side) % 7
            look = HOUSE_WALLS[(i + 1 + (side > 0)) % len(HOUSE_WALLS)]
            parts.append(part("Block%s%d" % (n, i), "box", (side * 34, h / 2, z), (12, h, 15), look))
            parts.append(solid("Block%s%d" % (n, i), (side * 34, z), (12, h, 15)))
            parts.append(part("Block%sRoof%d" % (n, i), "box", (side * 34, h + 0.15, z), (12.4, 0.3, 15.4), ROOF_GREY))
            parts.append(part("Block%sWindows%d" % (n, i), "box", (side * 27.95, h * 0.55, z), (0.06, h * 0.7, 12),
                              WINDOW))
    # A church at the end of the park, its tower seen over the fields.
    church = material("ChurchStone", (0.85, 0.82, 0.74), "rock", (2, 2))
    kids.append(obj("Church", children=[
        part("Nave", "box", (0, 4, 0), (10, 8, 18), church),
        part("Tower", "box", (0, 9, -12), (5, 18, 5), church),
        part("Spire", "cone", (0, 21, -12), (5.6, 6, 5.6), ROOF_GREY),
        solid("Nave", (0, 0), (10, 13, 18)), solid("Tower", (0, -12), (5, 18, 5)),
    ] + gable("Nave", 10, 18, 8, ROOF_GREY, fill_look=church),
        position=[-50, 0, 92]))
    parts += _grove("Park", [(-34, 66), (-58, 64), (-38, 86), (-60, 82)], "oak", 7.0)
    parts += _grove("Outskirts", [(45, 70 + i * 14) for i in range(5)], "poplar", 9.0)
    parts += _patchwork("Allotments", [("crop_rows", (1, 1, 1), (70, 110), (30, 40)),
                                       ("wheat", (1, 1, 1), (0, 175), (90, 40))])
    return obj(name, children=kids + houses + parts, active=False)


# ---------------------------------------------------------------- a level's own course

FIELD_FRESH = {
    # What a field looks like before its work, under the worked patches.
    "Plougher": ("stubble", (0.95, 1.0, 0.80)),
    "Seeder": ("ploughed", (1.05, 0.95, 0.85)),
    "Sprayer": ("soil", (0.85, 0.80, 0.75)),
    "Harvester": ("wheat", (1, 1, 1)),
}


def field_bed(kind, centre, size):
    """The fresh field under a field's patches, one texture tile per 2 m patch."""
    texture, colour = FIELD_FRESH[kind]
    look = material("Fresh" + kind, colour, texture, (size / 2.0, size / 2.0))
    return part("FieldBed", "plane", (centre[0], LIFT_FIELD, centre[2]), (size + 1, 1, size + 1), look)


def course_look(points, end, city, field_edge=None):
    """The way from the start through the checkpoints to the course's end: a
    dirt track in the country, a paved lane in town (the high street already
    covers the first stretch). `field_edge` ends it at a field's near side."""
    stops = [(0.0, -6.0)] + [(p[0], p[2]) for p in points]
    stops.append(field_edge if field_edge else (end[0], end[2]))
    if city:
        return road("Lane", stops, 6, "asphalt", lines=False)
    return road("Track", stops, 4.5, "dirt")
