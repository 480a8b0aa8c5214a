#!/usr/bin/env python3
"""Writes content/scenes/GamePlay.json: the one scene that serves all 25 levels.

The scene is regular: 25 level groups, their environments, spawn points and
routes, four tractors with a fixed child layout, the farmer, the HUD and the
dialogs. Writing it by hand would mean 25 near-copies, so it is generated; the
output is committed and the build never runs this script.

    python3 tools/make_gameplay.py            # rewrites the scene
    python3 tools/make_gameplay.py --check    # exits 1 if the committed scene is stale
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import content_camera  # noqa: E402
import content_driving  # noqa: E402
import content_field  # noqa: E402
import content_minimap  # noqa: E402
import content_models  # noqa: E402
import content_scenery  # noqa: E402
import content_tractors  # noqa: E402
from scene_dict import binding, box, obj  # noqa: E402
import content_traffic  # noqa: E402
import content_transport  # noqa: E402
from generated import ROOT, write_or_check  # noqa: E402
from ui_look import (BODY, BRICK, CREAM, DISPLAY, FIELD, GOLD, HARVEST, HEADING, INK,  # noqa: E402
                     INK_SOFT, LABEL, PANEL, PLATE, READOUT, SCRIM, SKY, TRACK, WHITE, full_rect, image, inset,
                     rect, stretched, text)

OUT = os.path.join(ROOT, "content", "scenes", "GamePlay.json")

LEVELS = 25
CITY_FIRST = 15
TRACTORS = 4

# Our own objectives and rewards; off-road levels pay a little less than city ones.
# Each objective says its level's job: a field level's verb comes from the work
# its field is laid out for (JOB_VERBS of crop_of's kind), a haul's names the
# trolley, the crates, the bay and parking (is_transport).
JOB_VERBS = {"Plougher": "plough", "Seeder": "sow", "Sprayer": "spray", "Harvester": "harvest"}
# (how the route goes, where the field or the bay lies), per level.
OBJECTIVE_PLACES = [
    ("Drive through the checkpoint", "by the yard"),
    ("Follow the arrow over the hill", "by the barn"),
    ("Take the tractor along the field road", "at its end"),
    ("Cross the stream by the bridge", "beyond it"),
    ("", "at the hay store behind the orchard"),
    ("Drive round the pond", "behind it"),
    ("Follow the track through the woods", "past the trees"),
    ("Climb the hill road", "by the hut"),
    ("Drive past the windmill", "by the well"),
    ("", "at the market round the fields"),
    ("Follow the fence line", "by the stables"),
    ("Drive down to the river meadow", "there"),
    ("Cross the valley", "by the dairy"),
    ("Follow the checkpoints through the vineyard", "beyond it"),
    ("", "at the grain store down the valley"),
    ("Drive through town", "past the cross street"),
    ("Take the ring road", "by the feed store"),
    ("Follow the arrow through the old town", "at its edge"),
    ("Drive over the cross street", "by the mill"),
    ("cross the square", "behind the town hall"),
    ("Take the high street", "by the dealer"),
    ("Follow the avenue", "by the garden centre"),
    ("Drive past the station", "by the yard"),
    ("Take the harbour road", "by the market"),
    ("", "at the county show across town"),
]


def objective(level):
    route, place = OBJECTIVE_PLACES[level]
    if is_transport(level):
        via = ", " + route if route else ""
        return "Couple the trolley%s, deliver its crates to the bay %s and park there." % (via, place)
    area, kind = crop_of(level)
    crop = area[:-len("AREA")].lower()
    return "%s and %s the %s field %s." % (route, JOB_VERBS[kind], crop, place)


REWARDS = [500 + 100 * i if i < CITY_FIRST else 1200 + 150 * (i - CITY_FIRST) for i in range(LEVELS)]
IMPLEMENTS = ["Plougher", "Seeder", "Sprayer", "Harvester"]
TRACTOR_COLOURS = [[0.80, 0.12, 0.10, 1], [0.15, 0.45, 0.85, 1], [0.20, 0.62, 0.22, 1], [0.95, 0.72, 0.10, 1]]
# Suspension mounts at the body's origin height; the tractor rests with its origin
# about 0.8 m above the ground.
WHEELS = (("FrontLeft", [-0.9, 0, 1.3]), ("FrontRight", [0.9, 0, 1.3]),
          ("RearLeft", [-0.9, 0, -1.3]), ("RearRight", [0.9, 0, -1.3]))
REST_HEIGHT = 0.8
# Where the seated farmer is shown, in the tractor's space.
DRIVER_AT = (0, 1.2, -0.2)
# Ground clearance of each tractor's body: spawn points lift 2 and 3 by these.
TRACTOR_LIFT = [0.0, 0.0, 0.53, 0.41]


def label_width(label, size):
    """About how wide DejaVu Sans sets the label, to centre an icon and its label as one."""
    narrow, wide = set("iljtfrI .,'-"), set("mwMWOQ")
    return size * sum(0.32 if c in narrow else 0.9 if c in wide else 0.62 for c in label)


def icon(name, r, colour=CREAM):
    """A decorative sprite (tools/make_sprites.py) that lets the pointer through."""
    return obj("Icon", [r, image(colour, sprite="sprites/" + name, raycastTarget=False)])


def button(name, label, bindings, r, colour=HARVEST, active=True, interactable=True, extra=None,
           glyph=None, layout="side", size=LABEL):
    """A button in its role's colour. With a glyph (a sprite name) the icon sits left
    of the label ("side"), above it ("tile", the dialogs' rows) or alone ("icon":
    the label stays for code and tests but is not drawn)."""
    fg = INK if colour in (HARVEST, GOLD, PANEL) else CREAM
    comps = [r, image(colour), {"type": "Button", "interactable": interactable, "onClick": bindings}]
    label_rect, label_colour, kids = full_rect(), fg, []
    if glyph and layout == "tile":
        label_rect = rect((0, 0), (1, 0), pos=(0, 32), size=(0, 48))
        kids.append(icon(glyph, rect((0.5, 1), pos=(0, -36), size=(48, 48)), fg))
    elif glyph and layout == "side":
        # Icon, 12 units, label: centred together.
        label_rect = dict(full_rect(), anchoredPosition=[26, 0], sizeDelta=[-52, 0])
        kids.append(icon(glyph, rect(pos=(-round((12 + label_width(label, size)) / 2), 0), size=(40, 40)), fg))
    elif glyph:
        label_colour = fg[:3] + [0]
        kids.append(icon(glyph, rect(size=(48, 48)), fg))
    o = obj(name, comps, [obj("Label", [label_rect, text(label, size, label_colour)])] + kids)
    if not active:
        o["active"] = False
    return o


def ui_button(name, label, method, r, arg=None, **kw):
    return button(name, label, [binding("LevelController", "UIScript", method, arg)], r, **kw)


# ---------------------------------------------------------------- the route of a level

# Levels 4, 9, 14, 19 and 24 haul a trolley; the others work a field of their crop.
def is_transport(level):
    return level % 5 == 4


CROPS = [("WheatAREA", "Plougher"), ("SunflowerAREA", "Seeder"), ("CornAREA", "Sprayer"),
         ("RiceAREA", "Harvester"), ("CottonAREA", "Sprayer")]
FIELD_ROWS = FIELD_COLS = 10
FIELD_SPACING = 2.0
FIELD_TEMPLATES = {kind: "Field" + kind for kind in content_field.KINDS}
PROGRESS_BAR = content_field.progress_bar_path("Canvas/HUD")
PATCH_MARKER = "Prefabs/PatchMarker"


# Seconds to stand in the bay, per group of five levels.
PARK_TIME = [6.0, 6.0, 7.0, 7.0, 8.0]


def crop_of(level):
    return CROPS[level // 5]


def route_points(level):
    """Checkpoints, then the parking bay, in world coordinates. Every level starts
    at the origin facing +z; the course bends one way or the other."""
    side = -1 if level % 2 else 1
    bend = 6 + (level % 5) * 3
    if not is_transport(level):
        # One checkpoint, then the field; the route ends at the field's centre.
        return [(side * bend * 0.3, 0, 30 + level % 3 * 5)], (side * bend, 0, 70)
    # A haul: gentle bends through both checkpoints, the bay straight ahead.
    pts = [(side * bend * 0.3, 0, 30 + level % 3 * 5), (side * bend * 0.25, 0, 65 + level % 4 * 5)]
    park = (0, 0, 100 + level % 5 * 5)
    return pts, park


def level_group(level):
    pts, park = route_points(level)
    children = []
    for i, p in enumerate(pts):
        children.append(obj("CheckPoint%d" % i, [box((14, 4, 2), (0, 2, 0), trigger=True)],
                            content_scenery.gate("Gate"), tag="CheckPoint", position=list(p)))
    # Off the course to the right: the ditch that sends the tractor back.
    children.append(obj("Respawn", [box((10, 3, 40), (0, 1.5, 0), trigger=True)],
                        content_scenery.ditch("Ditch", (0, 0), (10, 40)), tag="respawn",
                        position=[-40 if level % 2 else 40, 0, 40]))
    if is_transport(level):
        children.append(content_transport.parking_bay("ParkingBay", list(park), PARK_TIME[level // 5]))
        side = -1 if level % 2 else 1
        # In town, north of the cross street: out of the traffic's lanes.
        rock_z = 61 if level >= CITY_FIRST else 50
        children.append(content_transport.obstacle("Rock", [-side * 8, 0, rock_z], (3, 2, 3)))
        top = content_transport.SURFACE_TOP
        children.append(content_transport.surface("Road", "road", [0, top, 40], (6, 0.2, 60)))
        # Beside the road: rough ground, and a rocky shelf near the bay.
        children.append(content_transport.surface("OffRoad", "offroad_area", [side * 9, top, 40], (10, 0.2, 60)))
        children.append(content_transport.surface("Mountain", "mountains", [-side * 14, top, 105], (12, 0.2, 20)))
    else:
        area, kind = crop_of(level)
        size = FIELD_COLS * FIELD_SPACING
        children.append(content_field.field_from_template("Field", FIELD_TEMPLATES[kind], list(park), PROGRESS_BAR,
                                                          marker=PATCH_MARKER))
        children.append(content_field.crop_area(area, list(park), (size + 6, 4, size + 6)))
        # The route's end for the arrow; the field itself decides the win.
        children.append(obj("FieldEnd", tag="parkingg", position=list(park)))
    children.append(level_look(level))
    return obj("Level%d" % level, children=children, active=False)


def level_look(level):
    """The level's own scenery, last in its group: the way along its course, the
    fresh field under a field's patches, the rocks about a haul's shelf."""
    pts, park = route_points(level)
    city = level >= CITY_FIRST
    parts = []
    if is_transport(level):
        side = -1 if level % 2 else 1
        # The road surface's own look covers z 10..70; these lead on to it and off it.
        parts += content_scenery.road("Access", [(0, -6), (0, 10)], 6, lines=False)
        parts += content_scenery.road("ToBay", [(0, 70), (0, park[2] - 4)], 6, lines=False)
        parts.append(content_scenery.centre_line("CentreLine", (0, -6), (0, park[2] - 4)))
        # Boulders round the rocky shelf near the bay.
        boulders = ((-7, -8, (2.6, 1.8, 2.2)), (7, -4, (3.4, 2.4, 3.0)), (-7, 9, (2.0, 1.4, 2.4)),
                    (6.5, 11, (2.8, 2.0, 2.2)), (-2, 13, (1.6, 1.2, 1.4)))
        for i, (dx, dz, size) in enumerate(boulders):
            parts += content_scenery.rock("Boulder%d" % i, (-side * 14 + dx, park[2] - 15 + dz), size, yaw=37 * i)
        # Out beyond the rough ground's edge (x 14), where a tractor leaving the road aslant still passes.
        parts += content_scenery.rock("RoughStone0", (side * 19.5, 25), (1.6, 1.0, 1.4))
        parts += content_scenery.rock("RoughStone1", (side * 19, 52), (1.2, 0.8, 1.5), yaw=50)
    else:
        kind = crop_of(level)[1]
        size = FIELD_COLS * FIELD_SPACING
        parts.append(content_scenery.field_bed(kind, park, size))
        if not city:
            parts += content_scenery.course_look(pts, park, city, (park[0], park[2] - size / 2 - 1))
    return obj("Look", children=parts)


# One environment per mode, shared by its levels: the country (the off-road
# levels) and the town (the city ones), both clear of every route.
ENVIRONMENTS = ("OffRoad", "City")


def environment(mode):
    if mode == "City":
        return with_traffic(content_scenery.town_environment(mode))
    return content_scenery.farm_environment(mode)


def with_traffic(town):
    """The town with its cars on the cross street (tools/content_traffic.py)."""
    town["children"].append(content_traffic.town_traffic("Environments/" + town["name"]))
    return town


def environment_path(level):
    return "Environments/" + ENVIRONMENTS[level >= CITY_FIRST]


def destinations():
    def holder(level):
        pts, park = route_points(level)
        kids = [obj("Point%d" % i, position=list(p)) for i, p in enumerate(pts)]
        kids.append(obj("Parking", position=list(park)))
        return obj("Dest%d" % level, children=kids)
    return obj("Destinations", children=[
        obj("OffRoad", children=[holder(l) for l in range(CITY_FIRST)]),
        obj("City", children=[holder(l) for l in range(CITY_FIRST, LEVELS)]),
    ])


# ---------------------------------------------------------------- tractors

# In the trolley's own space the ground is 0.4 m down and the bed's top 1 m up;
# its wheels (0.5 m) stand 1.12 m either side of the axle at z 0.
TROLLEY_WHEELS = (("AxleLeft", [-1.12, 0.3, 0]), ("AxleRight", [1.12, 0.3, 0]))
# The bed's boards, as the look draws them: sides, front, tailgate (centre, size).
TROLLEY_BOARDS = (((-0.95, 1.2, 0), (0.1, 0.4, 3.0)), ((0.95, 1.2, 0), (0.1, 0.4, 3.0)),
                  ((0, 1.2, 1.45), (2.0, 0.4, 0.1)), ((0, 1.15, -1.45), (2.0, 0.3, 0.1)))


def trolley(t):
    """Tractor t's own trolley (child 5): kinematic under the tractor until the
    coupling frees it, then on its wheels, with gravity, on the coupler's hinge.
    Its boards keep the crates in the bed but for hard braking, sharp turns at
    speed or a roll."""
    path = "Tractors/Tractor%d/Trolley/" % t
    boards = [obj("Board%d" % i, [box(size)], position=list(centre)) for i, (centre, size) in enumerate(TROLLEY_BOARDS)]
    return obj("Trolley", [{"type": "Body", "mass": content_tractors.TROLLEY_MASS, "isKinematic": True},
                           box((2.0, 1.0, 3.0), (0, 0.5, 0)),
        content_transport.trolley_joint("Tractors/Tractor%d" % t),
        {"type": "Trailer", "wheels": [path + n for n, _ in TROLLEY_WHEELS],
         "rollingResistance": content_tractors.TROLLEY_ROLLING}],
        children=[obj(n, position=p) for n, p in TROLLEY_WHEELS] + boards + content_models.trolley_look(-0.4, 1.0, drawbar=2.2),
        active=False, position=[0, -0.5, -4.4])


def tractor(t):
    loads = [obj("Rack%d" % i) for i in range(4)]
    # On the trolley's bed (its top is 0.5 m below the tractor's origin), four crates.
    loads += [obj("LoadVariant%d" % v, children=[
        content_transport.cargo_item("Crate%d" % i, [x, 0.82, z])
        for i, (x, z) in enumerate(((-0.5, -3.9), (0.5, -3.9), (-0.5, -4.9), (0.5, -4.9)))], active=False)
        for v in range(10)]
    children = [
        obj("Driver", children=content_models.seated_driver(t, DRIVER_AT), active=False,
            position=list(DRIVER_AT)),                                                  # 0: shown when seated
        obj("Body", [box((1.8, 1.2, 3.6))], position=[0, 0.3, 0]),                     # 1: chassis collider
        obj("Wheels", children=[obj(n, position=p) for n, p in WHEELS]),               # 2: suspension mounts
        # 3: the implement; its solid box rides inside the patches' triggers, clear of the ground.
        obj("Implement", [box((2.4, 0.4, 0.8), (0, 0, 0))], tag=IMPLEMENTS[t],
            position=[0, -0.5, -2.6],
            children=[obj("Effect%d" % i, children=content_models.effect_look(IMPLEMENTS[t], i), active=False)
                      for i in range(8)] + content_models.implement_look(IMPLEMENTS[t])),
        obj("Coupler", [{"type": "AudioSource", "clip": "couple"}, {"type": "SoundOnShow"}], active=False,
            position=[0, 0, -2.2]),                            # 4
        # The trolley runs on its own two wheels; the hinge at the coupler turns
        # about the vertical only, so it holds the trolley's nose up and level.
        trolley(t),                                                                     # 5
        obj("Loads", children=loads, active=False),                                    # 6: ten variants at 4..13
        obj("DoorTrigger", [box((1.6, 2.2, 1.6), (0, 0.6, 0), trigger=True)], tag="DoorTrigger",
            position=[-1.8, -0.8, 0]),                                                  # 7
        content_transport.hitch(),                                                      # 8
        content_models.tractor_model(t),                                                # 9: the look
        obj("CabView", position=content_models.cab_eye(t)),                             # 10: the cab view's eye
    ]
    base = "Tractors/Tractor%d/" % t
    comps = [
        {"type": "Body", "mass": float(content_tractors.HANDLING[t]["mass"])},
        dict({"type": "CarController", "wheels": [base + "Wheels/" + n for n, _ in WHEELS],
              "bodyTemplate": base + "Body", "wheelModels": content_models.wheel_model_paths(t, base.rstrip("/"))},
             **content_tractors.controller_fields(t)),
        {"type": "AudioSource", "clip": "engine", "loop": True, "playOnAwake": True, "volume": 0.4},
        {"type": "EngineSound"},  # the engine's pitch follows the speed
        {"type": "forReSpawn",
         "resetButton": "Canvas/HUD/ResetButton%d" % t, "empty": "RespawnAnchor", "lvlFail": "Canvas/LevelFailed",
         "hearts": ["Canvas/HUD/Hearts/Heart%d" % i for i in range(5)],
         "redHearts": ["Canvas/HUD/Hearts/Heart%d/Red" % i for i in range(5)],
         "numberOfHearts": 2},
    ]
    return obj("Tractor%d" % t, comps, children, tag="Player", active=False)


# ---------------------------------------------------------------- the interface

def hud():
    hearts = []
    for i in range(5):
        red = obj("Red", [full_rect(), image([0.86, 0.18, 0.2, 1], sprite="sprites/heart", raycastTarget=False),
                          {"type": "Animation", "enabled": False, "playAutomatically": True,
                           "clip": {"length": 0.6, "loop": False, "tracks": [
                               {"path": "", "property": "scale", "keys": [[0, [1, 1, 1]], [0.3, [1.4, 1.4, 1.4]], [0.6, [0, 0, 0]]]}]}}])
        # Five fit left of the steering switch (x 270): the best tractor has five lives.
        hearts.append(obj("Heart%d" % i, [rect((0, 1), pos=(46 + 50 * i, -76), size=(46, 46)),
                                          image(PLATE, sprite="sprites/heart", raycastTarget=False)],
                          [red], active=False))
    # The life-lost note: under the parking panel, clear of the radar and Reset.
    # Its text is the longest it gets, so the look's measure holds for all.
    life_lost = obj("LifeLost", [rect((0.5, 1), pos=HINT_POS, size=HINT_SIZE), image(READOUT, raycastTarget=False)],
                    [obj("Label", [full_rect(), text(LIFE_LOST_LONGEST, BODY, WHITE)])], active=False)
    return obj("HUD", [full_rect(), driving_hud()], [
        obj("Hearts", [full_rect()], hearts),
    ] + [
        # One per tractor: each tractor's own respawn shows and serves its own button.
        button("ResetButton%d" % t, "Reset", [binding("Tractors/Tractor%d" % t, "forReSpawn", "resetPos")],
               rect((1, 1), pos=(-236, -76), size=(200, 88)), colour=SKY, glyph="restart", active=False)
        for t in range(TRACTORS)
    ] + [
        ui_button("PauseButton", "II", "Btn_Paused", rect((1, 1), pos=(-76, -76), size=(88, 88)), colour=SKY,
                  glyph="pause", layout="icon"),
        content_field.progress_panel(),
        content_field.implement_buttons("Canvas/HUD", ["Tractors/Tractor%d/Implement" % t for t in range(TRACTORS)]),
        life_lost,
    ])


# Five lives at most, so four are left after the first loss.
# The hint's card and the life-lost note share one band: under the parking panel,
# below the view switch and above the speedometer, so neither covers a control or
# a read-out; the hint waits while the note shows.
HINT_POS, HINT_SIZE = (0, -255), (720, 46)
LIFE_LOST_LONGEST = "Back to the last checkpoint \u2014 4 lives left"


def driving_hud():
    """The read-outs game/level/driving_hud.h writes: speed and gear on the driving
    canvas, the field's per cent on its bar, the life-lost note."""
    return {"type": "DrivingHud",
            "speedText": "DriveCanvas/Speedometer/Value", "gearText": "DriveCanvas/Speedometer/Gear/Letter",
            "percentText": "Canvas/HUD/FieldProgress/Percent",
            "lifeLost": "Canvas/HUD/LifeLost", "lifeLostText": "Canvas/HUD/LifeLost/Label",
            "lifeLostSeconds": 3.0}


def dialog(name, title, buttons, extra=None):
    kids = [obj("Title", [rect((0.5, 0.5), pos=(0, 170), size=(900, 90)), text(title, DISPLAY)])]
    kids += extra or []
    kids += buttons
    return obj(name, [full_rect(), image(SCRIM)], kids, active=False)


def one_shot(clip, volume=1.0):
    """A dialog's sound: heard through the pause that the dialog sets."""
    return {"type": "AudioSource", "clip": clip, "volume": volume, "ignoreListenerPause": True}


def sounding(o, clip):
    """`o` playing `clip` each time it shows."""
    o["components"] += [one_shot(clip), {"type": "SoundOnShow"}]
    return o


def row(i, n):
    """The place of button i of a dialog's row of n: tiles, an icon over the label."""
    return rect((0.5, 0.5), pos=(-(n - 1) * 130 + 260 * i, -120), size=(230, 120))


def tile(name, label, method, i, n, colour, glyph):
    return ui_button(name, label, method, row(i, n), colour=colour, glyph=glyph, layout="tile")


def volume_row(name, label, y, fill_colour, dec, inc, glyph):
    """One volume bar of the level's settings dialog: its label, minus, bar and plus."""
    target = "Canvas/SettingsDialog"
    return obj(name, [rect((0.5, 0.5), pos=(0, y), size=(760, 90))], [
        obj("Label", [rect((0, 0.5), pos=(132, 0), size=(136, 80)), text(label, LABEL, align=3)]),
        button("Minus", "-", [binding(target, "Sensitivity", dec)], rect((0, 0.5), pos=(256, 0), size=(80, 80)),
               colour=SKY, size=HEADING),
        obj("Bar", [rect((0, 0.5), pos=(488, 0), size=(352, 40)), image(TRACK, raycastTarget=False)], [
            obj("Fill", [full_rect(), image(fill_colour, raycastTarget=False, filled=True)])]),
        button("Plus", "+", [binding(target, "Sensitivity", inc)], rect((1, 0.5), pos=(-40, 0), size=(80, 80)),
               colour=SKY, size=HEADING),
        icon(glyph, rect((0, 0.5), pos=(24, 0), size=(48, 48))),
    ])


def option_tile(name, caption, method, value, x):
    """A choice of the settings: its name over the value in force; a press moves on."""
    target = "Canvas/SettingsDialog"
    b = button(name, caption, [binding(target, "PlayerSettings", method)],
               rect((0.5, 0.5), pos=(x, 0), size=(230, 120)), colour=SKY, size=BODY)
    b["children"][0]["components"][0] = rect((0.5, 1), pos=(0, -32), size=(230, 40))
    b["children"].append(obj("Value", [rect((0.5, 0), pos=(0, 40), size=(230, 52)), text(value, LABEL, GOLD)]))
    return b


def settings_dialog():
    """The in-level settings: the two volume bars, saved while the dialog is open,
    and the graphics and steering choices, saved when made."""
    d = dialog("SettingsDialog", "Settings", [
        ui_button("Back", "Back", "Settings_Back", dict(row(0, 1), anchoredPosition=[0, -230]), colour=BRICK,
                  glyph="arrow_left", layout="tile")], [
        volume_row("SoundRow", "Sound", 120, HARVEST, "DecSound", "IncSound", "sound"),
        volume_row("MusicRow", "Music", 20, HARVEST, "DecMusic", "IncMusic", "music"),
        obj("Options", [rect((0.5, 0.5), pos=(0, -100), size=(760, 120))], [
            option_tile("Shadows", "Shadows", "ToggleShadows", "On", -260),
            option_tile("Resolution", "Resolution", "NextResolution", "100%", 0),
            option_tile("Steering", "Steering", "ToggleSteering", "Arrows", 260)])])
    d["children"][0]["components"][0] = rect((0.5, 0.5), pos=(0, 210), size=(900, 90))
    # Opened over the pause dialog: hide it, not show it through.
    d["components"][1]["color"] = SCRIM[:3] + [0.96]
    d["components"].append({"type": "Sensitivity",
                            "soundB": "Canvas/SettingsDialog/SoundRow/Bar/Fill",
                            "musicB": "Canvas/SettingsDialog/MusicRow/Bar/Fill"})
    options = "Canvas/SettingsDialog/Options/"
    d["components"].append({"type": "PlayerSettings",
                            "shadowsValue": options + "Shadows/Value",
                            "resolutionValue": options + "Resolution/Value",
                            "steeringValue": options + "Steering/Value"})
    return d


def native_ad(dialog_path):
    """The level dialog's native ad: the network fills the panel, hidden until an ad has come."""
    at = dialog_path + "/NativeAd/Panel"
    panel = obj("Panel", [full_rect(), image(PANEL)], [
        obj("Icon", [rect((0, 0.5), pos=(76, 0), size=(104, 104)), image([1, 1, 1, 1])]),
        # From the icon to the ad-choices mark: a network's headline runs to 25 characters.
        obj("Headline", [rect((0.5, 0.5), pos=(42, 24), size=(508, 56)), text("", LABEL, INK, align=3)]),
        obj("CallToAction", [rect((0.5, 0.5), pos=(42, -32), size=(508, 48)), text("", LABEL, INK_SOFT, align=3)]),
        obj("AdChoices", [rect((1, 1), pos=(-24, -24), size=(32, 32)), image(INK, sprite="sprites/ad_choices")]),
    ], active=False)
    return obj("NativeAd", [rect((0.5, 0.5), pos=(0, 40), size=(720, 150)),
                            {"type": "Orvane.NativeAd", "SequenceID": 1, "RegisterObject": at,
                             "adIcon": at + "/Icon", "adChoices": at + "/AdChoices",
                             "adHeadline": at + "/Headline", "adCallToAction": at + "/CallToAction"}], [panel])


def dialogs():
    def star_at(i):
        return rect((0.5, 0.5), pos=(-208 + 104 * i, 0), size=(88, 88))

    def star(i):
        b = button("Star%d" % i, "*", [binding("LevelController", "UIScript", "Stars", i + 1)], star_at(i),
                   colour=[1, 1, 1, 0.35])
        b["components"][1]["sprite"] = "sprites/star"
        b["children"][0]["components"][1]["color"][3] = 0  # the star itself says it
        return b
    stars = [star(i) for i in range(5)]
    # Over the star buttons: they let the pointer through, so a lit star can be tapped again.
    lit = [obj("Lit%d" % i, [star_at(i), image(GOLD, sprite="sprites/star", raycastTarget=False)], active=False)
           for i in range(5)]
    faces = [obj("Reaction%d" % i, [rect((0.5, 0.5), pos=(0, 110), size=(120, 120)),
                                    image(GOLD, sprite="sprites/face%d" % i, raycastTarget=False)], active=False)
             for i in range(5)]
    rate = obj("RateUsPopup", [full_rect(), image(SCRIM)], [
        obj("Title", [rect((0.5, 0.5), pos=(0, 220), size=(900, 90)), text("Enjoying Harvona?", DISPLAY)]),
        obj("RateGroup", [full_rect()], stars),
        obj("Lit", [full_rect()], lit),
        obj("Reactions", [full_rect()], faces),
        obj("Response", [rect((0.5, 0.5), pos=(0, -100), size=(600, 60)), text("Rate the game", LABEL)]),
        ui_button("NoThanks", "No thanks", "NoThanks", rect((0.5, 0.5), pos=(0, -200), size=(240, 80)), colour=BRICK),
    ], active=False)

    def leave_row(n):
        """Restart, Levels and Main Menu: the way out of a lost level."""
        return [tile("Restart", "Restart", "Btn_Restart", 0, n, HARVEST, "restart"),
                tile("Levels", "Levels", "BtnLevels", 1, n, SKY, "levels"),
                tile("MainMenu", "Main Menu", "Btn_MainMenu", 2, n, BRICK, "home")]
    success = dialog("SuccessDialog", "Level Complete", [
        tile("Next", "Next", "Btn_Next", 0, 4, HARVEST, "play"),
        tile("Restart", "Restart", "Btn_Restart", 1, 4, SKY, "restart"),
        tile("Garage", "Garage", "VehicleSelection", 2, 4, SKY, "tractor"),
        tile("MainMenu", "Main Menu", "Btn_MainMenu", 3, 4, BRICK, "home")],
        [obj("Reward", [rect((0.5, 0.5), pos=(0, 40), size=(500, 90)), text("0", DISPLAY, GOLD)])])
    # The reward counts up with a tick and the win jingle plays as the dialog opens;
    # both through the pause the dialog sets.
    reward = success["children"][1]
    assert reward["name"] == "Reward"
    reward["components"].append(one_shot("coin", 0.6))
    success["components"] += [one_shot("win"), {"type": "SoundOnShow"},
                              {"type": "CoinCountUp", "label": "Canvas/SuccessDialog/Reward",
                               "tick": "Canvas/SuccessDialog/Reward"}]
    # Beside the reward: what it is paid in.
    success["children"].append(obj("RewardCoin", [rect((0.5, 0.5), pos=(-150, 40), size=(64, 64)),
                                                  image(GOLD, sprite="sprites/coin", raycastTarget=False)]))
    return [
        dialog("PauseDialog", "Paused", [
            tile("Resume", "Resume", "Btn_Resume", 0, 4, HARVEST, "play"),
            tile("Restart", "Restart", "Btn_Restart", 1, 4, SKY, "restart"),
            tile("Settings", "Settings", "Btn_Settings", 2, 4, SKY, "settings"),
            tile("MainMenu", "Main Menu", "Btn_MainMenu", 3, 4, BRICK, "home")], [native_ad("Canvas/PauseDialog")]),
        success,
        sounding(dialog("FailedDialog", "Level Failed", leave_row(3)), "lose"),
        settings_dialog(),
        rate,
        # The checkpoint lives' own failure screen: no dialog delay, time stopped at once.
        sounding(dialog("LevelFailed", "Out of lives", leave_row(3)), "lose"),
    ]


# The first-time hints, in the order of game/level/hints.h's Hint; listed in docs/hints.md.
HINT_TEXTS = [
    "Walk to the tractor with the stick",
    "Tap Get in to climb into the cab",
    "Shift to R and back onto the trolley",
    "Lower the implement and cover the field",
    "Park in the bay until the bar fills",
    "Follow the arrow to the next checkpoint",
]


def hints():
    """One line at a time at the top, under the work's read-outs and clear of the
    radar, the corner buttons and the controls; it lets every press through, and
    the scene (the tractor ahead of the farmer) shows through it."""
    here = "Canvas/Hints"
    card = obj("Card", [rect((0.5, 1), pos=HINT_POS, size=HINT_SIZE), image(READOUT, raycastTarget=False)], [
        obj("Accent", [dict(stretched((0, 0), (0, 1), size=(10, 0)), anchoredPosition=[5, 0]),
                        image(HARVEST, raycastTarget=False)]),
        obj("Label", [stretched(size=(-20, 0)), text("", BODY, WHITE)]),
    ], active=False)
    return obj("Hints", [full_rect(), {"type": "Hints", "panel": here + "/Card", "label": here + "/Card/Label",
                                       "texts": HINT_TEXTS, "objective": "Canvas/Objective",
                                       "notice": "Canvas/HUD/LifeLost",
                                       "fieldPanel": PROGRESS_BAR.rsplit("/", 1)[0],
                                       "implement": "Canvas/HUD/ImplementButtons"}], [card])


def canvas():
    objective = obj("Objective", [rect((0.5, 0.5), size=(900, 420)), image(PANEL)], [
        obj("Heading", [rect((0.5, 0.5), pos=(0, 150), size=(800, 70)), text("Objective", HEADING, INK)]),
        obj("ObjText", [rect((0.5, 0.5), pos=(0, 20), size=(820, 160)), text("", LABEL, INK_SOFT)]),
        ui_button("Ok", "OK", "BtnOk", rect((0.5, 0.5), pos=(0, -140), size=(240, 80)), interactable=False),
    ], active=False)
    # The checkpoint's flash lets every press through to the controls under it.
    fade = obj("FadeImage", [full_rect(), image([1, 1, 1, 0.6], raycastTarget=False),
                             {"type": "AnimationController", "bools": [],
                              "states": [{"name": "Flash", "default": True, "clip": {"length": 0.6, "loop": False, "tracks": [
                                  {"path": "", "property": "alpha", "keys": [[0, 0.6], [0.5, 0]]},
                                  {"path": "", "property": "active", "keys": [[0, True], [0.6, False]]}]}}]}],
             active=False)
    dim = obj("DimPanel", [full_rect(), image([0, 0, 0, 0]), {"type": "BlackPanel"},
                           {"type": "Animation", "playAutomatically": True,
                            "clip": {"length": 0.6, "loop": False,
                                     "tracks": [{"path": "", "property": "alpha", "keys": [[0, 0], [0.5, 1]]}],
                                     "events": [{"time": 0.6, "method": "CallEnterFunction"}]}}], active=False)
    door = button("DoorButton", "Get in", [binding("Farmer", "TractorEntry", "EnterVehicle")],
                  rect((1, 0), pos=(-152, 200), size=(240, 88)), glyph="steering_wheel", active=False)
    loading = obj("LoadingScreen", [full_rect(), image(FIELD)], [
        obj("Label", [rect((0.5, 0.5), pos=(0, 60), size=(600, 70)), text("Loading...", HEADING)]),
        obj("Bar", [rect((0.5, 0.5), pos=(0, -40), size=(700, 24)),
                    image(HARVEST, filled=True, fillAmount=0.0)]),
    ], active=False)
    return obj("Canvas", [{"type": "Canvas"}, full_rect()],
               [fade, hud(), content_transport.parking_panel(), hints(), obj("FarmerControls", [full_rect()], [
        obj("Stick", [rect((0, 0), pos=(200, 200), size=(260, 260)), image([1, 1, 1, 0.8], sprite="sprites/joystick"),
                      {"type": "TouchStick"}])]), door, objective] + dialogs() + [dim, loading])


def hold_button(name, label, component, r, extra=None, glyph=None, glyph_size=96):
    """A control held while pressed: the Button's press and release drive it. With
    a glyph the label goes under the icon."""
    comp = {"type": component}
    comp.update(extra or {})
    target = "DriveCanvas/" + name
    kids = [obj("Label", [full_rect(), text(label, HEADING)])]
    if glyph:
        kids = [obj("Label", [rect((0, 0), (1, 0), pos=(0, 28), size=(0, 40)), text(label, BODY)]),
                icon(glyph, rect((0.5, 1), pos=(0, -(12 + glyph_size // 2)), size=(glyph_size, glyph_size)))]
    return obj(name, [r, image(PLATE), comp,
                      {"type": "Button", "onPress": [binding(target, component, "pointer_down")],
                       "onRelease": [binding(target, component, "pointer_up")]}], kids)


def drive_canvas():
    def at(p):
        return rect((0.5, 0.5), pos=p, size=(150, 150))
    kids = [
        # Pedals on the right, 32 units in from the edges, 24 apart.
        hold_button("Throttle", "Go", "PedalButton", rect((1, 0), pos=(-97, 132), size=(130, 200)), {"kind": 0},
                    glyph="pedal_throttle"),
        hold_button("Brake", "Brake", "PedalButton", rect((1, 0), pos=(-256, 107), size=(140, 150)), {"kind": 1},
                    glyph="pedal_brake", glyph_size=80),
    ] + content_driving.hud("DriveCanvas")  # steering switch, gear lever, handbrake
    steer = obj("SteerButtons", [full_rect()], [
        obj(n, [rect((0, 0), pos=p, size=(150, 150)), image(PLATE), {"type": "SteerButton", "side": side},
                {"type": "Button", "onPress": [binding("DriveCanvas/SteerButtons/" + n, "SteerButton", "pointer_down")],
                 "onRelease": [binding("DriveCanvas/SteerButtons/" + n, "SteerButton", "pointer_up")]}],
            [icon(glyph, rect(size=(88, 88)))])
        for n, p, side, glyph in (("Left", (112, 112), 0, "arrow_left"), ("Right", (288, 112), 1, "arrow_right"))])
    wheel = obj("SteeringWheel", [rect((0, 0), pos=(220, 200), size=(300, 300)),
                                  image([1, 1, 1, 0.85], sprite="sprites/steering_wheel"),
                                  {"type": "SteeringWheel"}], active=False)
    return obj("DriveCanvas", [{"type": "Canvas"}, full_rect(),
                               {"type": "DrivingCanvas", "steerButtons": "DriveCanvas/SteerButtons",
                                "steeringWheel": "DriveCanvas/SteeringWheel"}],
               [content_camera.drag_area(), steer, wheel] + kids + [content_camera.view_switch()], active=False)


def controller():
    return obj("LevelController", [
        {"type": "UIScript",
         "fade_image": "Canvas/FadeImage",
         "walking_object": "WalkingGuide",
         "tractorArr": ["Tractors/Tractor%d" % t for t in range(TRACTORS)],
         "farmer": "Farmer",
         "LevelsParent": "Levels",
         "envLevl": [environment_path(l) for l in range(LEVELS)],
         "posParent": "TractorSpawns",
         "farmerPOSParent": "FarmerSpawns",
         "objective": "Canvas/Objective",
         "objText": "Canvas/Objective/ObjText",
         "objTextArray": [objective(level) for level in range(LEVELS)],
         "letterPause": 0.03,
         "btn_okay": "Canvas/Objective/Ok",
         "scoreArray": REWARDS,
         "loadingScreenBG": "Canvas/LoadingScreen",
         "loadingBar": "Canvas/LoadingScreen/Bar",
         "dia_pause": "Canvas/PauseDialog",
         "dia_success": "Canvas/SuccessDialog",
         "dia_failed": "Canvas/FailedDialog",
         "dia_settings": "Canvas/SettingsDialog",
         "scoreText": "Canvas/SuccessDialog/Reward",
         "rateUsPopup": "Canvas/RateUsPopup",
         "rateGroup": "Canvas/RateUsPopup/RateGroup",
         "stars": ["Canvas/RateUsPopup/Lit/Lit%d" % i for i in range(5)],
         "emojis": ["Canvas/RateUsPopup/Reactions/Reaction%d" % i for i in range(5)],
         "rateUsResponse": "Canvas/RateUsPopup/Response",
         "rateUrl": "https://play.google.com/store/apps/details?id=com.harvona.game"},
        {"type": "AudioSource", "clip": "tick"},
    ])


def scene():
    spawns = [obj("Spawn%d" % l, position=[0, REST_HEIGHT, 0], rotation=[0, 0, 0]) for l in range(LEVELS)]
    farmer_spawns = [obj("FarmerSpawn%d" % l, position=[-1.8, 0, -6], rotation=[0, 0, 0]) for l in range(LEVELS)]
    # Variants 4 and 9 serve the transport levels (4, 9, 14, 19, 24): a waiting
    # trolley a metre behind the tractor's hitch. The others stand aside.
    def variant(v):
        if v % 5 == 4:
            t = content_transport.waiting_trolley([0, 0, -6.2], name="Variant%d" % v)
        else:
            t = obj("Variant%d" % v, [box((2.0, 1.2, 3.0), (0, 0.6, 0))],
                    content_models.trolley_look(0.0, 1.2, drawbar=2.3), position=[8, 0, 8])
        t["active"] = False
        return t
    trolley = obj("StaticTrolley", children=[variant(v) for v in range(10)], tag="static_trolly")
    farmer = obj("Farmer", [
        {"type": "Body", "mass": 70.0, "isKinematic": True},
        {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "ThirdPersonCharacter", "camera": "FarmerCamera", "stick": "Canvas/FarmerControls/Stick",
         "animator": "Farmer/Model"},
        {"type": "TractorEntry",
         "doorBtn": "Canvas/DoorButton", "dimAnim": "Canvas/DimPanel", "farmer": "Farmer",
         "farmerCam": "FarmerCamera", "farmerCanvas": "Canvas/FarmerControls",
         "driveCam": "DriveCamera", "driveCanvas": "DriveCanvas",
         "tractorArr": ["Tractors/Tractor%d" % t for t in range(TRACTORS)],
         "personPoint": ["PersonPoints/Point%d" % t for t in range(TRACTORS)]},
    ], [obj("Model", [{"type": "movingControl"},
                      {"type": "AnimationController", "bools": ["idle", "walk", "run"]}],
            content_models.farmer_parts())])
    arrow = obj("Arrow", [{"type": "DirectionArrow",
                           "finalDest_OffRoad": ["Destinations/OffRoad/Dest%d" % l for l in range(CITY_FIRST)],
                           "finalDest_City": ["Destinations/City/Dest%d" % l for l in range(CITY_FIRST, LEVELS)],
                           "arrowIcon": "Prefabs/CheckpointMarker"},
                          # In view above the tractor, from whichever camera is on.
                          {"type": "PositionConstraint", "sources": ["DriveCamera", "FarmerCamera"],
                           "offset": [0, 1.8, 8]}],
                  content_scenery.arrow_look(), position=[0, 3, 0])
    prefabs = obj("Prefabs", children=[
        obj("CheckpointMarker", [box((3, 3, 3), (0, 1.5, 0), trigger=True)], content_scenery.marker_look(),
            tag="yellowicon"),
        content_field.patch_marker("PatchMarker", FIELD_SPACING)], active=False)
    return {"objects": [
        obj("ClickSound", [{"type": "AudioSource", "clip": "click"}]),
        obj("AudioSource", [{"type": "AudioSource", "clip": "music", "loop": True, "playOnAwake": True}]),
        obj("Ground", [box((2000, 1, 2000), (0, -0.5, 0)), content_transport.level_fail()],
            [content_scenery.ground_look("Look", "grass", (1, 1, 1), (1400, 1400), content_scenery.LIFT_GROUND)]
            + content_scenery.horizon() + content_scenery.edge(),
            tag="ground"),
        obj("Levels", children=[level_group(l) for l in range(LEVELS)]),
        obj("Environments", children=[environment(m) for m in ENVIRONMENTS]),
        destinations(),
        trolley,
        obj("TractorSpawns", children=spawns),
        obj("FarmerSpawns", children=farmer_spawns),
        obj("Tractors", children=[tractor(t) for t in range(TRACTORS)]),
        obj("RespawnAnchor", position=[0, REST_HEIGHT, 0]),
        obj("PersonPoints", children=[obj("Point%d" % t, position=[-1.8, 0, 0]) for t in range(TRACTORS)]),
        farmer,
        obj("WalkingGuide"),
        obj("FarmerCamera", [{"type": "FollowCamera", "target": "Farmer"}, {"type": "Camera"}]),
        # Far enough back to see the implement behind the tractor.
        obj("DriveCamera", [{"type": "DrivingCamera", "distance": 9.5, "height": 3.8, "lookHeight": 0.8,
                             "viewPref": "CameraView"},
                            {"type": "Camera"}], active=False),
        drive_canvas(),
        arrow,
        prefabs,
        canvas(),
        controller(),
    ]}


def with_radar(s):
    """Puts the radar on the HUD and a marker on everything it shows: the
    checkpoints, the direction arrow's marker of the next one, the parking bays
    and fields the routes end at, the trolleys waiting to be coupled and every
    traffic vehicle (an object with a `Traffic` component)."""
    roots = {o["name"]: o for o in s["objects"]}
    hud = next(c for c in roots["Canvas"]["children"] if c["name"] == "HUD")
    hud["children"].append(content_minimap.radar(["Tractors/Tractor%d" % t for t in range(TRACTORS)]))

    def mark(o, kind):
        o.setdefault("children", []).append(content_minimap.marker(kind))
    for level in roots["Levels"]["children"]:
        for o in level["children"]:
            if o.get("tag") == "CheckPoint":
                mark(o, "checkpoint")
            elif o.get("tag") == "parkingg":
                mark(o, "field" if o["name"] == "FieldEnd" else "parking")
    for variant in roots["StaticTrolley"]["children"]:
        if any(c.get("tag") == "AttachTrigger" for c in variant.get("children", [])):
            mark(variant, "trolley")
    mark(next(c for c in roots["Prefabs"]["children"] if c["name"] == "CheckpointMarker"), "next")

    def traffic(o):
        if any(c.get("type") == "Traffic" for c in o.get("components", [])):
            mark(o, "traffic")
        for c in o.get("children", []):
            traffic(c)
    for o in s["objects"]:
        traffic(o)
    return s


def outputs():
    """Every file this script writes, with its text."""
    # One value a line without indentation: diffs stay readable, loading stays quick.
    out = {OUT: json.dumps(with_radar(scene()), indent=0, separators=(",", ":")) + "\n"}
    for kind, name in FIELD_TEMPLATES.items():
        grid = content_field.field_grid(name, FIELD_ROWS, FIELD_COLS, FIELD_SPACING, (0, 0, 0), kind)
        out[os.path.join(ROOT, "content", "templates", name + ".json")] = content_field.dumps(grid)
    return out


if __name__ == "__main__":
    sys.exit(write_or_check(outputs(), doc=__doc__))
