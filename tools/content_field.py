#!/usr/bin/env python3
"""Field-work content as plain dicts for the scene builders: a field of patches
under its field manager, the crop areas, the progress panel and the implement
buttons. Python 3, no dependencies.

    python3 tools/content_field.py            # prints the example field as JSON
    python3 tools/content_field.py --write    # rewrites content/templates/FieldGrid10x10.json
    python3 tools/content_field.py --check    # exits 1 if that file is stale

A field placed from the template wires its progress bar with an override:

    {"name": "WheatField", "template": "FieldGrid10x10", "position": [0, 0, 40],
     "set": [{"component": "Manager", "field": "pBar", "value": "Canvas/HUD/FieldProgress/Bar"}]}
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated  # noqa: E402
from scene_dict import binding, obj, vec  # noqa: E402
from ui_look import BODY, HARVEST, INK, READOUT, WHITE, full_rect, image, rect, stretched, text  # noqa: E402

ROOT = generated.ROOT
EXAMPLE_NAME = "FieldGrid10x10"
EXAMPLE_OUT = os.path.join(ROOT, "content", "templates", EXAMPLE_NAME + ".json")

# Implement kinds: the tags of the implement's collider and of BtnsController.machines.
KINDS = ("Plougher", "Seeder", "Sprayer", "Harvester")
# Crop area names and the levels in which each shows the progress bar.
CROP_AREAS = {
    "WheatAREA": range(0, 4),
    "SunflowerAREA": range(5, 9),
    "CornAREA": range(10, 14),
    "RiceAREA": range(15, 19),
    "CottonAREA": range(20, 24),
}

# Worked patches lie just above the ground's top (y 0) so the two never fight.
PATCH_LIFT = 0.02
PATCH_HEIGHT = 1.0  # of the trigger, from the patch's base up


def material(name, colour, texture="", offset=None):
    m = {"name": name, "color": list(colour)}
    if texture:
        m["texture"] = "textures/" + texture
    if offset:
        m["textureOffset"] = list(offset)
    return m


# The look a patch turns into, per implement; the seeder's scene look is replaced
# by the field manager's SeederMat when the patch is worked.
# Each patch shows one tile of its texture, so neighbours meet without a seam.
WORKED_LOOK = {
    "Plougher": material("Ploughed", (0.62, 0.50, 0.44, 1), "ploughed"),
    "Seeder": material("Harrowed", (0.80, 0.70, 0.62, 1), "seeded"),
    "Sprayer": material("Sprayed", (1.0, 1.0, 1.0, 1), "crop_rows"),
    "Harvester": material("Stubble", (0.95, 0.92, 0.85, 1), "stubble"),
}
SEEDED = material("Seeded", (0.85, 0.75, 0.66, 1), "seeded")

# Four plants per sprayed or harvested patch, one in each quarter; world sizes
# (width, height) before and after the work, and how long the change takes.
PLANT_SPOTS = ((-0.25, -0.25), (0.25, -0.25), (-0.25, 0.25), (0.25, 0.25))
PLANTS = {
    "Sprayer": {"mesh": "cone", "look": material("Sprout", (0.30, 0.62, 0.18, 1)),
                "from": (0.10, 0.10), "to": (0.30, 0.60), "seconds": 1.5},
    # Standing wheat nearly fills its quarter, so the uncut field reads as one crop.
    "Harvester": {"mesh": "box", "look": material("Wheat", (1.0, 1.0, 1.0, 1), "wheat"),
                  "from": (0.99, 1.3), "to": (0.08, 0.02), "seconds": 0.8},
}




# ---------------------------------------------------------------- the field

def _plant(kind, index, spacing):
    p = PLANTS[kind]
    # The patch is scaled by the spacing across; a plant undoes that to keep its
    # own world size.
    def scale(size):
        width, height = size
        return vec((width / spacing, height, width / spacing))
    x, z = PLANT_SPOTS[index]
    clip = {"length": p["seconds"], "loop": False,
            "tracks": [{"path": "", "property": "scale",
                        "keys": [[0, scale(p["from"])], [p["seconds"], scale(p["to"])]]}]}
    return obj("Plant%d" % index, [
        {"type": "MeshRenderer", "mesh": p["mesh"], "material": p["look"]},
        {"type": "Animation", "enabled": False, "playAutomatically": True, "clip": clip},
    ], position=vec((x, 0, z)), scale=scale(p["from"]))


def patch(row, col, rows, cols, spacing, kind):
    """One patch: a spacing-wide square at its place in the grid, row-major."""
    x = (col - (cols - 1) / 2.0) * spacing
    z = (row - (rows - 1) / 2.0) * spacing
    components = [
        {"type": "BoxCollider", "isTrigger": True, "size": [1, PATCH_HEIGHT, 1], "center": [0, PATCH_HEIGHT / 2, 0]},
        {"type": "PatchTrigger"},
        {"type": "MeshRenderer", "enabled": False, "mesh": "plane", "material": WORKED_LOOK[kind]},
    ]
    children = [_plant(kind, i, spacing) for i in range(len(PLANT_SPOTS))] if kind in PLANTS else None
    return obj("Patch_%d_%d" % (row, col), components, children,
               position=vec((x, PATCH_LIFT, z)), scale=vec((spacing, 1, spacing)))


def field_grid(name, rows, cols, spacing, origin, kind, progress_bar=None, seeded=None):
    """A field: the parent with the field manager, its rows x cols patches as
    direct children (row-major, centred on the parent, `spacing` metres apart and
    as wide), worked by the implement `kind`. `progress_bar` is the path of the
    bar's Image (from the scene's roots); without it the placing scene sets pBar.
    A seeded patch turns to a world yaw of 90 degrees, so a seeder's field keeps
    its own yaw a multiple of 90 degrees, or the seeded squares leave gaps."""
    if kind not in KINDS:
        raise ValueError("kind must be one of %s, not %r" % (", ".join(KINDS), kind))
    if rows < 0 or cols < 0:
        raise ValueError("rows and cols must not be negative")
    if spacing <= 0:
        raise ValueError("spacing must be above 0")
    manager = {"type": "Manager", "SeederMat": seeded or SEEDED}
    if progress_bar:
        manager["pBar"] = "/" + progress_bar.lstrip("/")
    patches = [patch(r, c, rows, cols, spacing, kind) for r in range(rows) for c in range(cols)]
    # The worked patch's sound: soft, for it comes often.
    return obj(name, [manager, {"type": "AudioSource", "clip": "work", "volume": 0.7}], patches, position=vec(origin))


def field_from_template(name, template, position, progress_bar, marker=None):
    """A scene object that places a field template and wires its progress bar and,
    when given, the marker path (see patch_marker) that points out its last patches."""
    overrides = [{"component": "Manager", "field": "pBar", "value": progress_bar}]
    if marker:
        overrides.append({"component": "Manager", "field": "patchMarker", "value": marker})
    return obj(name, template=template, position=vec(position), set=overrides)


# ---------------------------------------------------------------- the last patches

MARKER_LOOK = material("PatchMarker", (1.0, 0.80, 0.12, 1))
MARKER_POST = (0.12, 2.6)   # width, height (m)
MARKER_TIP = (0.7, 0.8)     # the cone pointing down at the patch from above the post


def patch_marker(name="PatchMarker", spacing=2.0):
    """The field manager's marker, kept hidden: a copy stands on each of the last
    few patches, as the patch's child, so it undoes the patch's scale of `spacing`
    across to keep its world size. A tall post with a cone pointing down, seen over
    standing crops and from the far side of the field."""
    if spacing <= 0:
        raise ValueError("spacing must be above 0")
    post_w, post_h = MARKER_POST
    tip_w, tip_h = MARKER_TIP
    parts = [
        obj("Post", [{"type": "MeshRenderer", "mesh": "cylinder", "material": MARKER_LOOK}],
            position=vec((0, post_h / 2, 0)), scale=vec((post_w, post_h, post_w))),
        obj("Tip", [{"type": "MeshRenderer", "mesh": "cone", "material": MARKER_LOOK}],
            position=vec((0, post_h + tip_h / 2, 0)), rotation=vec((180, 0, 0)), scale=vec((tip_w, tip_h, tip_w))),
    ]
    return obj(name, children=parts, scale=vec((1 / spacing, 1, 1 / spacing)), active=False)


# ---------------------------------------------------------------- crop areas

def crop_area(name, position, size):
    """A crop area's trigger volume standing on the ground at `position`; its
    name says the crop and must be one of CROP_AREAS."""
    if name not in CROP_AREAS:
        raise ValueError("crop area %r is none of %s" % (name, ", ".join(CROP_AREAS)))
    return obj(name, [
        {"type": "BoxCollider", "isTrigger": True, "size": vec(size), "center": vec((0, size[1] / 2.0, 0))},
        {"type": "FieldAreaProgress"},
    ], position=vec(position))


# ---------------------------------------------------------------- the HUD pieces

def progress_panel(name="FieldProgress", pos=(0, -70), size=(420, 40)):
    """The progress panel, hidden until a crop area shows it; its child "Bar" is
    the field manager's pBar (see progress_bar_path)."""
    inner = stretched(size=(-32, 0))  # 16 in from either end of the bar
    return obj(name, [rect((0.5, 1), pos=pos, size=size), image(READOUT)], [
        obj("Bar", [full_rect(), image([0.35, 0.75, 0.2, 1], filled=True, fillMethod=0, fillAmount=0.0)]),
        obj("Label", [inner, text("Field", 26, WHITE, align=3)]),
        # The worked share in whole per cent, written by the level's DrivingHud.
        obj("Percent", [inner, text("0%", 26, WHITE, align=5)]),
    ], active=False)


def progress_bar_path(parent_path, name="FieldProgress"):
    return "%s/%s/Bar" % (parent_path, name)


def _toggle_button(name, label, target, pos, active):
    b = obj(name, [rect((1, 0), pos=pos, size=(160, 90)), image(HARVEST),
                   {"type": "Button", "onClick": [binding(target, "BtnsController", "MachineUpDown")]}],
            [obj("Label", [full_rect(), text(label, BODY, INK)])])
    if not active:
        b["active"] = False
    return b


# From the bottom right: left of the gear lever's letters and above the pedals, clear of
# the tractor and its implement in the middle of the driving view.
IMPLEMENT_BUTTON_AT = (-310, 280)


def implement_buttons(parent_path, machines, name="ImplementButtons", pos=IMPLEMENT_BUTTON_AT,
                      only_while_working=True):
    """The HUD's implement buttons under `parent_path`: BtnDown (lowers) and BtnUp
    (raises), both toggling the BtnsController, whose machines are the implement
    objects by tractor index (paths from the scene's roots). Both start hidden;
    with `only_while_working` the controller shows one only while the farmer
    drives on a level with a field, else BtnDown shows from the start."""
    here = "%s/%s" % (parent_path, name)
    controller = {"type": "BtnsController", "btnUp": here + "/BtnUp", "btnDown": here + "/BtnDown",
                  "machineDownStatus": False, "machines": list(machines),
                  "onlyWhileWorking": bool(only_while_working)}
    return obj(name, [full_rect(), controller], [
        _toggle_button("BtnDown", "Lower", here, pos, not only_while_working),
        _toggle_button("BtnUp", "Raise", here, pos, False),
    ])


# ---------------------------------------------------------------- the example

def example():
    """The committed template: 10 x 10 sprayer patches of 2 m."""
    return field_grid(EXAMPLE_NAME, 10, 10, 2.0, (0, 0, 0), "Sprayer")


def dumps(o):
    """JSON text with one child per line: a hundred patches stay readable in a diff."""
    children = o.get("children")
    head = {k: v for k, v in o.items() if k != "children"}
    text = json.dumps(head, separators=(", ", ": "))
    if not children:
        return text + "\n"
    lines = ",\n".join("  " + json.dumps(c, separators=(", ", ": ")) for c in children)
    return text[:-1] + ', "children": [\n' + lines + "\n]}\n"


def main(argv=None):
    args = generated.parser(__doc__, ("--write", "rewrite the template")).parse_args(argv)
    text = dumps(example())
    if not (args.check or args.write):
        sys.stdout.write(text)
        return 0
    return generated.write_or_check({EXAMPLE_OUT: text}, args.check, rerun="python3 tools/content_field.py --write")


if __name__ == "__main__":
    sys.exit(main())
