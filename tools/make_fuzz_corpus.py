#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets to tests/fuzz/corpus/ from our content.

scene_loader/: the scenes, each template as a scene of its own and as a copy by
name, every list cut to its first few entries so the inputs stay small (a
fuzzer's speed falls with the size of its inputs), and the hostile files the
content tests use. driver_line/: one file per driver line, the commands the
end-to-end tests send and the bad lines they refuse.

    python3 tools/make_fuzz_corpus.py            # rewrites the corpus
    python3 tools/make_fuzz_corpus.py --check    # exits 1 if the committed one differs
"""
import json
import os
import sys

from generated import ROOT, write_or_check

CONTENT = os.path.join(ROOT, "content")
OUT = os.path.join(ROOT, "tests", "fuzz", "corpus")
KEEP = 6  # entries kept of every list


def cut(value):
    if isinstance(value, list):
        return [cut(v) for v in value[:KEEP]]
    if isinstance(value, dict):
        return {k: cut(v) for k, v in value.items()}
    return value


def load(*parts):
    with open(os.path.join(CONTENT, *parts), encoding="utf-8") as f:
        return json.load(f)


def nested(levels, innermost):
    obj = dict(innermost, name="N")
    for _ in range(levels - 1):
        obj = {"name": "N", "children": [obj]}
    return obj


def scene_inputs():
    out = {}
    for name in sorted(os.listdir(os.path.join(CONTENT, "scenes"))):
        out["scene-" + name] = json.dumps(cut(load("scenes", name)), indent=1)
    for name in sorted(os.listdir(os.path.join(CONTENT, "templates"))):
        templ = name[:-len(".json")]
        out["template-" + name] = json.dumps({"objects": [cut(load("templates", name))]}, indent=1)
        out["copy-" + name] = json.dumps({"objects": [{"name": "Copy", "template": templ, "position": [1, 0, 2]}]})
    probe = {"name": "Root", "components": [{"type": "AudioSource", "clip": "click"}]}
    out["hostile-number-beyond-a-double.json"] = '{"objects": [{"name": "Root", "position": [1e400, 0, 0]}]}'
    out["hostile-not-utf8.json"] = '{"objects": [{"name": "Ro\xffot"}]}'
    out["hostile-deep-json.json"] = '{"objects": [' + "[" * 300 + "]" * 300 + "]}"
    out["hostile-deep-objects.json"] = json.dumps({"objects": [nested(101, {"tag": "Deep"})]})
    out["hostile-copy-flood.json"] = json.dumps(
        {"objects": [{"name": "C%d" % i, "template": "FieldGrid10x10"} for i in range(201)]})
    out["hostile-name-newline.json"] = json.dumps({"objects": [{"name": "Two\nLines", "colour": 1}]})
    out["hostile-long-name.json"] = json.dumps({"objects": [{"name": "x" * 4096, "colour": 1}]})
    out["hostile-float-beyond-a-float.json"] = json.dumps({"objects": [dict(probe, scale=[1e39, 1, 1])]})
    return out


DRIVER_LINES = [
    {"cmd": "scene"},
    {"cmd": "step", "seconds": 0.25},
    {"cmd": "step", "frames": 2},
    {"cmd": "step", "seconds": 0.5, "dt": 0.25},
    {"cmd": "click", "path": "Canvas/PrivacyPanel/Accept"},
    {"cmd": "press", "path": "Canvas/PrivacyPanel/Accept"},
    {"cmd": "release", "path": "Canvas/PrivacyPanel/Accept"},
    {"cmd": "load", "scene": "Menu"},
    {"cmd": "key", "key": "Escape"},
    {"cmd": "hold", "key": "W", "down": True},
    {"cmd": "hold", "key": "W", "down": False},
    {"cmd": "active", "path": "Canvas/PrivacyPanel"},
    {"cmd": "get", "path": "Splash", "component": "Splash", "field": "time"},
    {"cmd": "set", "path": "Splash", "component": "Splash", "field": "time", "value": 0.5},
    {"cmd": "get", "path": "Splash", "component": "Transform", "field": "position"},
    {"cmd": "call", "path": "Splash", "component": "Splash", "method": "Close"},
    {"cmd": "static", "name": "General.CurrentLevel"},
    {"cmd": "static", "name": "General.CurrentLevel", "value": 3},
    {"cmd": "pref", "key": "FirstTime"},
    {"cmd": "setpref", "key": "SelectedVehicle", "type": "int", "value": 1},
    {"cmd": "setpref", "key": "Volume", "type": "float", "value": 0.5},
    {"cmd": "find", "name": "Accept"},
    {"cmd": "find", "tag": "Player"},
    {"cmd": "find", "component": "Button"},
    {"cmd": "tree", "path": "Canvas", "depth": 2},
    {"cmd": "tree", "depth": 1},
    {"cmd": "log", "since": 0},
    {"cmd": "services"},
    {"cmd": "where", "path": "Canvas/PrivacyPanel/Accept"},
    {"cmd": "tap", "x": 640, "y": 360},
    {"cmd": "hit", "x": 100.5, "y": 20},
    {"cmd": "window", "width": 1920, "height": 1080},
    {"cmd": "buttons"},
]

BAD_DRIVER_LINES = [
    '{"cmd":"scene\xff"}',
    '{"cmd":"step","seconds":1e400}',
    '{"cmd":"step","seconds":1e300}',
    '{"cmd":"tree","depth":-2147483648}',
    '{"cmd":"setpref","key":"Probe","type":"int","value":4294967297}',
    '{"cmd":"window","width":4294967396,"height":720}',
    '{"cmd":"get","path":"Splash","component":"Splash[99999999999]","field":"time"}',
    '{"cmd":"call","path":"Splash","component":"Splash","method":"Close","arg":1e300}',
    "[" * 100 + "]" * 100,
]


def driver_inputs():
    out = {}
    for i, c in enumerate(DRIVER_LINES):
        out["line-%02d-%s.txt" % (i, c["cmd"])] = json.dumps(c, separators=(",", ":"))
    for i, line in enumerate(BAD_DRIVER_LINES):
        out["bad-%02d.txt" % i] = line
    out["session.txt"] = "\n".join(json.dumps(c) for c in DRIVER_LINES[:8])
    return out


def outputs():
    out = {}
    for folder, files in (("scene_loader", scene_inputs()), ("driver_line", driver_inputs())):
        for name, text in files.items():
            # A hostile input's stray byte stays one byte, not its UTF-8 encoding.
            data = text.encode("utf-8", "surrogateescape") if "\xff" not in text else text.encode("latin-1")
            out[os.path.join(OUT, folder, name)] = data
    return out


if __name__ == "__main__":
    sys.exit(write_or_check(outputs(), doc=__doc__))
