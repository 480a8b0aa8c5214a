#!/usr/bin/env python3
"""Runs every content generator's --check at once and names each that is stale:
committed generated content must match what its generator makes now.

    python3 tools/check_generated.py    # exits 1 if any generator finds a stale file

Nothing is written: the generators only compare, and Python keeps no bytecode
cache in the source tree."""
import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Each generator with the options that make it compare its files.
GENERATORS = [
    ("make_gameplay.py",),
    ("make_sprites.py",),
    ("make_textures.py",),
    ("make_sounds.py",),
    ("make_fuzz_corpus.py",),
    ("content_field.py",),
    ("content_models.py", "--garage"),
]


def generators():
    """The table above, and any make_*.py added since, so none is forgotten."""
    known = {g[0] for g in GENERATORS}
    extra = sorted(n for n in os.listdir(HERE) if n.startswith("make_") and n.endswith(".py") and n not in known)
    return GENERATORS + [(n,) for n in extra]


def main(argv=None):
    argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter).parse_args(argv)
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    runs = [(g, subprocess.Popen([sys.executable, "-B", os.path.join(HERE, g[0]), *g[1:], "--check"], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
            for g in generators()]
    stale = []
    for g, run in runs:
        out, _ = run.communicate()
        if run.returncode != 0:
            stale.append(g[0])
            sys.stdout.write(out)
            print("%s: stale (exit %d)" % (" ".join(g), run.returncode))
        else:
            print("%s: current" % " ".join(g))
    if stale:
        print("stale generated content from: %s" % ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
