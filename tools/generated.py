"""How every content generator writes its files or checks the committed ones.

A generator builds `{path: bytes or str}` and hands it to `write_or_check`:

    python3 tools/make_x.py            # rewrites what differs
    python3 tools/make_x.py --check    # writes nothing; exits 1 naming each stale file

PNGs are compared by their decoded pixels: the compressed bytes may differ
between zlib builds, the pixels may not. Python 3, no dependencies."""
import argparse
import os
import sys

import png_file

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parser(doc, *flags):
    """The generator's command line: `--check` and any `(flag, help)` of its own.
    An unknown option is an error, so a mistyped --check never writes."""
    p = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--check", action="store_true", help="write nothing; exit 1 naming each stale file")
    for flag, text in flags:
        p.add_argument(flag, action="store_true", help=text)
    return p


def _bytes(content):
    return content.encode("utf-8") if isinstance(content, str) else bytes(content)


def _pixels(data):
    try:
        return png_file.decode(data)
    except ValueError:
        return None  # damaged: never equal to what the generator makes


def current(path, data):
    """Whether the file at `path` already holds `data` (for a PNG: its pixels)."""
    try:
        with open(path, "rb") as f:
            old = f.read()
    except OSError:
        return False
    if old == data:
        return True
    if path.endswith(".png"):
        new = _pixels(data)
        return new is not None and _pixels(old) == new
    return False


def write_or_check(files, check=None, argv=None, doc=None, rerun=None):
    """Writes each of `files` ({path: bytes or str}) that differs, or with
    `check` (from `--check` on the command line when not given) only names the
    stale ones. Returns the exit status: 1 when checking found a stale file."""
    if check is None:
        check = parser(doc).parse_args(argv).check
    rerun = rerun or "python3 tools/" + os.path.basename(sys.argv[0])
    stale = []
    for path, content in files.items():
        data = _bytes(content)
        if current(path, data):
            continue
        stale.append(path)
        if check:
            print("%s is stale: run %s" % (os.path.relpath(path, ROOT), rerun), file=sys.stderr)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (os.path.relpath(path, ROOT), len(data)))
    return 1 if check and stale else 0
