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
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import content_field  # noqa: E402
from scene_dict import obj  # noqa: E402
import content_transport  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "content", "scenes", "GamePlay.json")

LEVELS = 25
CITY_FIRST = 15
TRACTORS = 4

# Our own objectives and rewards; off-road levels pay a little less than city ones.
OBJECTIVES = [
    "Drive through the checkpoints and park the tractor in the yard.",
    "Follow the arrow over the hill and park by the barn.",
    "Take the tractor along the field road to the silo.",
    "Cross the stream by the bridge and park at the farmhouse.",
    "Bring the tractor to the hay store behind the orchard.",
    "Drive round the pond and park in the marked bay.",
    "Follow the track through the woods to the sawmill.",
    "Climb the mountain road and park at the shepherd's hut.",
    "Drive past the windmill and park by the well.",
    "Take the long road round the fields to the market.",
    "Follow the fence line and park at the stables.",
    "Drive down to the river meadow and park by the boat house.",
    "Cross the valley and park at the dairy.",
    "Follow the checkpoints through the vineyard to the press house.",
    "Drive to the grain store at the end of the valley.",
    "Drive through town and park at the farmers' market.",
    "Take the ring road and park at the feed store.",
    "Follow the arrow through the old town to the mill.",
    "Drive over the bridge and park at the warehouse.",
    "Cross the square and park behind the town hall.",
    "Take the high street to the tractor dealer.",
    "Follow the avenue and park at the garden centre.",
    "Drive past the station and park at the loading yard.",
    "Take the harbour road and park at the fish market.",
    "Drive across town and park at the county show.",
]
REWARDS = [500 + 100 * i if i < CITY_FIRST else 1200 + 150 * (i - CITY_FIRST) for i in range(LEVELS)]
IMPLEMENTS = ["Plougher", "Seeder", "Sprayer", "Harvester"]
TRACTOR_COLOURS = [[0.80, 0.12, 0.10, 1], [0.15, 0.45, 0.85, 1], [0.20, 0.62, 0.22, 1], [0.95, 0.72, 0.10, 1]]
# Suspension mounts at the body's origin height; the tractor rests with its origin
# about 0.8 m above the ground.
WHEELS = (("FrontLeft", [-0.9, 0, 1.3]), ("FrontRight", [0.9, 0, 1.3]),
          ("RearLeft", [-0.9, 0, -1.3]), ("RearRight", [0.9, 0, -1.3]))
REST_HEIGHT = 0.8
# Ground clearance of each tractor's body: spawn points lift 2 and 3 by these.
TRACTOR_LIFT = [0.0, 0.0, 0.53, 0.41]




def box(size, center=(0, 0, 0), trigger=False, enabled=True):
    c = {"type": "BoxCollider", "size": list(size), "center": list(center)}
    if trigger:
        c["isTrigger"] = True
    if not enabled:
        c["enabled"] = False
    return c


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pos=(0, 0), size=(100, 100)):
    return {"type": "UiRect", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def full_rect():
    return {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1]}


def image(colour, **extra):
    c = {"type": "Image", "color": colour}
    c.update(extra)
    return c


def text(value, size=32, colour=(1, 1, 1, 1), align=4):
    return {"type": "Text", "text": value, "fontSize": size, "color": list(colour), "alignment": align}


def binding(target, component, method, arg=None):
    b = {"target": target, "component": component, "method": method}
    if arg is not None:
        b["arg"] = arg
    return b


def button(name, label, bindings, r, colour=(0.95, 0.67, 0.13, 1), active=True, interactable=True, extra=None):
    comps = [r, image(list(colour)), {"type": "Button", "interactable": interactable, "onClick": bindings}]
    o = obj(name, comps, [obj("Label", [full_rect(), text(label, 30)])])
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
                            tag="CheckPoint", position=list(p)))
    # Off the course to the right: the ditch that sends the tractor back.
    children.append(obj("Respawn", [box((10, 3, 40), (0, 1.5, 0), trigger=True)], tag="respawn",
                        position=[-40 if level % 2 else 40, 0, 40]))
    if is_transport(level):
        children.append(content_transport.parking_bay("ParkingBay", list(park), PARK_TIME[level // 5]))
        side = -1 if level % 2 else 1
        children.append(content_transport.obstacle("Rock", [-side * 8, 0, 50], (3, 2, 3)))
        children.append(content_transport.surface("Road", "road", [0, 0.001, 40], (6, 0.2, 60)))
        # Beside the road: rough ground, and a rocky shelf near the bay.
        children.append(content_transport.surface("OffRoad", "offroad_area", [side * 9, 0.001, 40], (10, 0.2, 60)))
        children.append(content_transport.surface("Mountain", "mountains", [-side * 14, 0.001, 105], (12, 0.2, 20)))
    else:
        area, kind = crop_of(level)
        size = FIELD_COLS * FIELD_SPACING
        children.append(content_field.field_from_template("Field", FIELD_TEMPLATES[kind], list(park), PROGRESS_BAR))
        children.append(content_field.crop_area(area, list(park), (size + 6, 4, size + 6)))
        # The route's end for the arrow; the field itself decides the win.
        children.append(obj("FieldEnd", tag="parkingg", position=list(park)))
    return obj("Level%d" % level, children=children, active=False)


def environment(level):
    """Trees in two rows beyond the ditches, clear of every route."""
    trees = []
    for i in range(6):
        side = -1 if i % 2 else 1
        trees.append(obj("Tree%d" % i, [box((1, 6, 1), (0, 3, 0))],
                         position=[side * (50 + (level * 7 + i * 3) % 10), 0, 10 + i * 18 + level % 4]))
    return obj("Env%d" % level, children=trees, active=False)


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

def tractor(t):
    loads = [obj("Rack%d" % i) for i in range(4)]
    # On the trolley's bed (its top is 0.5 m below the tractor's origin), four crates.
    loads += [obj("LoadVariant%d" % v, children=[
        content_transport.cargo_item("Crate%d" % i, [x, 0.82, z])
        for i, (x, z) in enumerate(((-0.5, -3.9), (0.5, -3.9), (-0.5, -4.9), (0.5, -4.9)))], active=False)
        for v in range(10)]
    children = [
        obj("Driver", active=False, position=[0, 1.2, -0.2]),                          # 0: shown when seated
        obj("Body", [box((1.8, 1.2, 3.6))], position=[0, 0.3, 0]),                     # 1: chassis collider
        obj("Wheels", children=[obj(n, position=p) for n, p in WHEELS]),               # 2: suspension mounts
        # 3: the implement; its solid box rides inside the patches' triggers, clear of the ground.
        obj("Implement", [box((2.4, 0.4, 0.8), (0, 0, 0))], tag=IMPLEMENTS[t],
            position=[0, -0.5, -2.6], children=[obj("Effect%d" % i, active=False) for i in range(8)]),
        obj("Coupler", active=False, position=[0, 0, -2.2]),                            # 4
        # The trolley has no wheel bodies: the hinge carries it clear of the
        # ground, so it runs instead of being dragged like a sledge.
        obj("Trolley", [{"type": "Body", "mass": 400.0, "isKinematic": True, "useGravity": False},
                        box((2.0, 1.0, 3.0), (0, 0.5, 0)),
                        content_transport.trolley_joint("Tractors/Tractor%d" % t)],
            active=False, position=[0, -0.5, -4.4]),                                       # 5
        obj("Loads", children=loads, active=False),                                    # 6: ten variants at 4..13
        obj("DoorTrigger", [box((1.6, 2.2, 1.6), (0, 0.6, 0), trigger=True)], tag="DoorTrigger",
            position=[-1.8, -0.8, 0]),                                                  # 7
        content_transport.hitch(),                                                      # 8
    ]
    base = "Tractors/Tractor%d/" % t
    comps = [
        {"type": "Body", "mass": 1800.0},
        {"type": "CarController", "wheels": [base + "Wheels/" + n for n, _ in WHEELS], "bodyTemplate": base + "Body"},
        {"type": "AudioSource", "clip": "engine", "loop": True, "playOnAwake": True, "volume": 0.4},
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
        red = obj("Red", [full_rect(), image([0.9, 0.1, 0.15, 1]),
                          {"type": "Animation", "enabled": False, "playAutomatically": True,
                           "clip": {"length": 0.6, "loop": False, "tracks": [
                               {"path": "", "property": "scale", "keys": [[0, [1, 1, 1]], [0.3, [1.4, 1.4, 1.4]], [0.6, [0, 0, 0]]]}]}}])
        hearts.append(obj("Heart%d" % i, [rect((0, 1), pos=(60 + 70 * i, -60), size=(60, 60)), image([0.3, 0.3, 0.3, 0.6])],
                          [red], active=False))
    return obj("HUD", [full_rect()], [
        obj("Hearts", [full_rect()], hearts),
    ] + [
        # One per tractor: each tractor's own respawn shows and serves its own button.
        button("ResetButton%d" % t, "Reset", [binding("Tractors/Tractor%d" % t, "forReSpawn", "resetPos")],
               rect((1, 1), pos=(-200, -60), size=(140, 70)), active=False)
        for t in range(TRACTORS)
    ] + [
        ui_button("PauseButton", "II", "Btn_Paused", rect((1, 1), pos=(-60, -60), size=(80, 80))),
        content_field.progress_panel(),
        content_field.implement_buttons("Canvas/HUD", ["Tractors/Tractor%d/Implement" % t for t in range(TRACTORS)]),
    ])


def dialog(name, title, buttons, extra=None):
    kids = [obj("Title", [rect((0.5, 0.5), pos=(0, 200), size=(700, 80)), text(title, 56)])]
    kids += extra or []
    kids += buttons
    return obj(name, [full_rect(), image([0, 0, 0, 0.7])], kids, active=False)


def row(i, n):
    return rect((0.5, 0.5), pos=(-(n - 1) * 130 + 260 * i, -150), size=(230, 80))


def volume_row(name, label, y, fill_colour, dec, inc):
    """One volume bar of the level's settings dialog: its label, minus, bar and plus."""
    target = "Canvas/SettingsDialog"
    return obj(name, [rect((0.5, 0.5), pos=(0, y), size=(760, 90))], [
        obj("Label", [rect((0, 0.5), pos=(80, 0), size=(160, 80)), text(label, 36, align=3)]),
        button("Minus", "-", [binding(target, "Sensitivity", dec)], rect((0, 0.5), pos=(210, 0), size=(80, 80))),
        obj("Bar", [rect((0, 0.5), pos=(460, 0), size=(380, 40)), image([0.18, 0.18, 0.18, 1], raycastTarget=False)], [
            obj("Fill", [full_rect(), image(fill_colour, raycastTarget=False, filled=True)])]),
        button("Plus", "+", [binding(target, "Sensitivity", inc)], rect((1, 0.5), pos=(-40, 0), size=(80, 80))),
    ])


def settings_dialog():
    """The in-level settings: the two volume bars, saved while the dialog is open."""
    d = dialog("SettingsDialog", "Settings", [
        ui_button("Back", "Back", "Settings_Back", row(0, 1))], [
        volume_row("SoundRow", "Sound", 90, [0.45, 0.85, 0.30, 1], "DecSound", "IncSound"),
        volume_row("MusicRow", "Music", -20, [0.30, 0.65, 0.95, 1], "DecMusic", "IncMusic")])
    d["components"].append({"type": "Sensitivity",
                            "soundB": "Canvas/SettingsDialog/SoundRow/Bar/Fill",
                            "musicB": "Canvas/SettingsDialog/MusicRow/Bar/Fill"})
    return d


def dialogs():
    stars = [button("Star%d" % i, "*", [binding("LevelController", "UIScript", "Stars", i + 1)],
                    rect((0.5, 0.5), pos=(-200 + 100 * i, 0), size=(80, 80)), colour=(0.5, 0.5, 0.5, 1))
             for i in range(5)]
    lit = [obj("Lit%d" % i, [rect((0.5, 0.5), pos=(-200 + 100 * i, 0), size=(80, 80)), image([1, 0.85, 0.1, 1])], active=False)
           for i in range(5)]
    faces = [obj("Reaction%d" % i, [rect((0.5, 0.5), pos=(0, 120), size=(120, 120)), image([1, 1, 1, 1])], active=False)
             for i in range(5)]
    rate = obj("RateUsPopup", [full_rect(), image([0, 0, 0, 0.75])], [
        obj("Title", [rect((0.5, 0.5), pos=(0, 220), size=(700, 80)), text("Enjoying Harvona?", 48)]),
        obj("RateGroup", [full_rect()], stars),
        obj("Lit", [full_rect()], lit),
        obj("Reactions", [full_rect()], faces),
        obj("Response", [rect((0.5, 0.5), pos=(0, -100), size=(600, 60)), text("Rate the game", 36)]),
        ui_button("NoThanks", "No thanks", "NoThanks", rect((0.5, 0.5), pos=(0, -200), size=(230, 70))),
    ], active=False)
    return [
        dialog("PauseDialog", "Paused", [
            ui_button("Resume", "Resume", "Btn_Resume", row(0, 4)),
            ui_button("Restart", "Restart", "Btn_Restart", row(1, 4)),
            ui_button("Settings", "Settings", "Btn_Settings", row(2, 4)),
            ui_button("MainMenu", "Main Menu", "Btn_MainMenu", row(3, 4))]),
        dialog("SuccessDialog", "Level Complete", [
            ui_button("Next", "Next", "Btn_Next", row(0, 4)),
            ui_button("Restart", "Restart", "Btn_Restart", row(1, 4)),
            ui_button("Garage", "Garage", "VehicleSelection", row(2, 4)),
            ui_button("MainMenu", "Main Menu", "Btn_MainMenu", row(3, 4))],
            [obj("Reward", [rect((0.5, 0.5), pos=(0, 60), size=(500, 90)), text("0", 72, (1, 0.85, 0.1, 1))])]),
        dialog("FailedDialog", "Level Failed", [
            ui_button("Restart", "Restart", "Btn_Restart", row(0, 3)),
            ui_button("Levels", "Levels", "BtnLevels", row(1, 3)),
            ui_button("MainMenu", "Main Menu", "Btn_MainMenu", row(2, 3))]),
        settings_dialog(),
        rate,
        # The checkpoint lives' own failure screen: no dialog delay, time stopped at once.
        dialog("LevelFailed", "Out of lives", [
            ui_button("Restart", "Restart", "Btn_Restart", row(0, 3)),
            ui_button("Levels", "Levels", "BtnLevels", row(1, 3)),
            ui_button("MainMenu", "Main Menu", "Btn_MainMenu", row(2, 3))]),
    ]


def canvas():
    objective = obj("Objective", [rect((0.5, 0.5), size=(900, 420)), image([0.1, 0.1, 0.1, 0.9])], [
        obj("Heading", [rect((0.5, 0.5), pos=(0, 150), size=(800, 70)), text("Objective", 48, (1, 0.85, 0.1, 1))]),
        obj("ObjText", [rect((0.5, 0.5), pos=(0, 20), size=(820, 180)), text("", 34)]),
        ui_button("Ok", "OK", "BtnOk", rect((0.5, 0.5), pos=(0, -150), size=(220, 80)), interactable=False),
    ], active=False)
    fade = obj("FadeImage", [full_rect(), image([1, 1, 1, 0.6]),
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
                  rect((1, 0), pos=(-160, 200), size=(220, 90)), active=False)
    loading = obj("LoadingScreen", [full_rect(), image([0.1, 0.25, 0.1, 1])], [
        obj("Label", [rect((0.5, 0.5), pos=(0, 60), size=(600, 70)), text("Loading...", 44)]),
        obj("Bar", [rect((0.5, 0.5), pos=(0, -40), size=(700, 30)),
                    image([0.95, 0.67, 0.13, 1], filled=True, fillAmount=0.0)]),
    ], active=False)
    return obj("Canvas", [{"type": "Canvas"}, full_rect()],
               [fade, hud(), content_transport.parking_panel(), obj("FarmerControls", [full_rect()], [
        obj("Stick", [rect((0, 0), pos=(200, 200), size=(260, 260)), image([1, 1, 1, 0.25]), {"type": "TouchStick"}])]), door, objective] + dialogs() + [dim, loading])


def hold_button(name, label, component, r, extra=None):
    """A control held while pressed: the Button's press and release drive it."""
    comp = {"type": component}
    comp.update(extra or {})
    target = "DriveCanvas/" + name
    return obj(name, [r, image([1, 1, 1, 0.35]), comp,
                      {"type": "Button", "onPress": [binding(target, component, "pointer_down")],
                       "onRelease": [binding(target, component, "pointer_up")]}],
               [obj("Label", [full_rect(), text(label, 30)])])


def drive_canvas():
    def at(p):
        return rect((0.5, 0.5), pos=p, size=(150, 150))
    kids = [
        hold_button("Throttle", "Go", "PedalButton", rect((1, 0), pos=(-120, 140), size=(140, 200)), {"kind": 0}),
        hold_button("Brake", "Brake", "PedalButton", rect((1, 0), pos=(-290, 120), size=(140, 160)), {"kind": 1}),
        hold_button("Handbrake", "P", "HandbrakeButton", rect((1, 0), pos=(-460, 110), size=(120, 120))),
    ]
    steer = obj("SteerButtons", [full_rect()], [
        obj(n, [rect((0, 0), pos=p, size=(150, 150)), image([1, 1, 1, 0.35]), {"type": "SteerButton", "side": side},
                {"type": "Button", "onPress": [binding("DriveCanvas/SteerButtons/" + n, "SteerButton", "pointer_down")],
                 "onRelease": [binding("DriveCanvas/SteerButtons/" + n, "SteerButton", "pointer_up")]}])
        for n, p, side in (("Left", (120, 120), 0), ("Right", (300, 120), 1))])
    wheel = obj("SteeringWheel", [rect((0, 0), pos=(220, 200), size=(300, 300)), image([1, 1, 1, 0.35]),
                                  {"type": "SteeringWheel"}], active=False)
    return obj("DriveCanvas", [{"type": "Canvas"}, full_rect(),
                               {"type": "DrivingCanvas", "steerButtons": "DriveCanvas/SteerButtons",
                                "steeringWheel": "DriveCanvas/SteeringWheel"}],
               [steer, wheel] + kids, active=False)


def controller():
    return obj("LevelController", [
        {"type": "UIScript",
         "fade_image": "Canvas/FadeImage",
         "walking_object": "WalkingGuide",
         "tractorArr": ["Tractors/Tractor%d" % t for t in range(TRACTORS)],
         "farmer": "Farmer",
         "LevelsParent": "Levels",
         "envLevl": ["Environments/Env%d" % l for l in range(LEVELS)],
         "posParent": "TractorSpawns",
         "farmerPOSParent": "FarmerSpawns",
         "objective": "Canvas/Objective",
         "objText": "Canvas/Objective/ObjText",
         "objTextArray": OBJECTIVES,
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
            t = obj("Variant%d" % v, [box((2.0, 1.2, 3.0), (0, 0.6, 0))], position=[8, 0, 8])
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
                      {"type": "AnimationController", "bools": ["idle", "walk", "run"]}])])
    arrow = obj("Arrow", [{"type": "DirectionArrow",
                           "finalDest_OffRoad": ["Destinations/OffRoad/Dest%d" % l for l in range(CITY_FIRST)],
                           "finalDest_City": ["Destinations/City/Dest%d" % l for l in range(CITY_FIRST, LEVELS)],
                           "arrowIcon": "Prefabs/CheckpointMarker"}], position=[0, 3, 0])
    prefabs = obj("Prefabs", children=[
        obj("CheckpointMarker", [box((3, 3, 3), (0, 1.5, 0), trigger=True)], tag="yellowicon")], active=False)
    return {"objects": [
        obj("ClickSound", [{"type": "AudioSource", "clip": "click"}]),
        obj("AudioSource", [{"type": "AudioSource", "clip": "music", "loop": True, "playOnAwake": True}]),
        obj("Ground", [box((2000, 1, 2000), (0, -0.5, 0)), content_transport.level_fail()], tag="ground"),
        obj("Levels", children=[level_group(l) for l in range(LEVELS)]),
        obj("Environments", children=[environment(l) for l in range(LEVELS)]),
        destinations(),
        trolley,
        obj("TractorSpawns", children=spawns),
        obj("FarmerSpawns", children=farmer_spawns),
        obj("Tractors", children=[tractor(t) for t in range(TRACTORS)]),
        obj("RespawnAnchor", position=[0, REST_HEIGHT, 0]),
        obj("PersonPoints", children=[obj("Point%d" % t, position=[-1.8, 0, 0]) for t in range(TRACTORS)]),
        farmer,
        obj("WalkingGuide"),
        obj("FarmerCamera", [{"type": "FollowCamera", "target": "Farmer"}]),
        obj("DriveCamera", [{"type": "DrivingCamera"}], active=False),
        drive_canvas(),
        arrow,
        prefabs,
        canvas(),
        controller(),
    ]}


def outputs():
    """Every file this script writes, with its text."""
    out = {OUT: json.dumps(scene(), indent=1) + "\n"}
    for kind, name in FIELD_TEMPLATES.items():
        grid = content_field.field_grid(name, FIELD_ROWS, FIELD_COLS, FIELD_SPACING, (0, 0, 0), kind)
        out[os.path.join(ROOT, "content", "templates", name + ".json")] = content_field.dumps(grid)
    return out


def main():
    files = outputs()
    if "--check" in sys.argv:
        for path, text in files.items():
            if not os.path.exists(path) or open(path).read() != text:
                print("%s is stale: run tools/make_gameplay.py" % os.path.relpath(path, ROOT), file=sys.stderr)
                return 1
        return 0
    for path, text in files.items():
        with open(path, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
