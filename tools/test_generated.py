#!/usr/bin/env python3
"""Tests of the generators' kit: the PNG reader against every filter, damaged
files, and write_or_check's two modes.

    python3 -B tools/test_generated.py"""
import contextlib
import io
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated  # noqa: E402
import png_file  # noqa: E402


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def filtered_png(width, height, colour_type, rows, kind, level=1):
    """A PNG as another encoder may write it: every row under filter `kind`."""
    bpp = png_file.CHANNELS[colour_type]
    raw, prior = b"", bytes(width * bpp)
    for row in rows:
        out = bytearray()
        for i, x in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            guess = [0, a, b, (a + b) >> 1, png_file._paeth(a, b, c)][kind]
            out.append((x - guess) & 0xFF)
        raw += bytes([kind]) + bytes(out)
        prior = row
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (png_file.SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, level))
            + chunk(b"IEND", b""))


def picture(width, height, channels):
    return [bytes((x * 37 + y * 91 + k * 53) % 256 for x in range(width) for k in range(channels))
            for y in range(height)]


class PngTest(unittest.TestCase):
    def test_round_trip_by_colour_type(self):
        for colour_type, channels in ((0, 1), (2, 3), (6, 4)):
            rows = picture(5, 3, channels)
            self.assertEqual(png_file.decode(png_file.encode(5, 3, rows, colour_type)), (5, 3, colour_type, rows))

    def test_every_filter_decodes_to_the_same_pixels(self):
        rows = picture(7, 4, 4)
        for kind in range(5):
            with self.subTest(filter=kind):
                self.assertEqual(png_file.decode(filtered_png(7, 4, 6, rows, kind))[3], rows)

    def test_damaged_files_are_refused(self):
        good = png_file.encode(2, 2, picture(2, 2, 3), 2)
        sixteen_bit = png_file.SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 16, 2, 0, 0, 0))
        cases = {
            "not a PNG": b"GIF89a" + good[6:],
            "truncated": good[:-20],
            "bad checksum": good[:30] + bytes([good[30] ^ 1]) + good[31:],
            "16-bit": sixteen_bit + chunk(b"IEND", b""),
            "short image data": good.replace(good[33:], b"") + chunk(b"IDAT", zlib.compress(b"\0\0")) + chunk(b"IEND", b""),
        }
        for name, data in cases.items():
            with self.subTest(name), self.assertRaises(ValueError):
                png_file.decode(data)

    def test_encode_refuses_rows_of_the_wrong_size(self):
        with self.assertRaises(ValueError):
            png_file.encode(2, 2, [b"\0" * 8, b"\0" * 7])


class WriteOrCheckTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def run_quietly(self, files, check):
        err = io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
            status = generated.write_or_check(files, check)
        return status, err.getvalue()

    def test_check_names_each_stale_file_and_writes_nothing(self):
        with open(self.path("same.txt"), "w") as f:
            f.write("kept")
        with open(self.path("old.txt"), "w") as f:
            f.write("old")
        files = {self.path("same.txt"): "kept", self.path("old.txt"): "new", self.path("sub/missing.bin"): b"\1"}
        status, err = self.run_quietly(files, check=True)
        self.assertEqual(status, 1)
        self.assertIn("old.txt is stale", err)
        self.assertIn("missing.bin is stale", err)
        self.assertNotIn("same.txt", err)
        self.assertEqual(open(self.path("old.txt")).read(), "old")
        self.assertFalse(os.path.exists(self.path("sub")))

    def test_write_then_check_is_current(self):
        files = {self.path("a.txt"): "text", self.path("deep/b.bin"): b"\0\xff"}
        self.assertEqual(self.run_quietly(files, check=False)[0], 0)
        self.assertEqual(open(self.path("deep/b.bin"), "rb").read(), b"\0\xff")
        self.assertEqual(self.run_quietly(files, check=True), (0, ""))

    def test_png_compares_pixels_not_bytes(self):
        rows = picture(6, 6, 4)
        ours = png_file.encode(6, 6, rows)
        changed = [bytes(len(rows[0]))] + rows[1:]
        cases = [  # (committed file, current?)
            (filtered_png(6, 6, 6, rows, 4, level=1), True),  # another zlib and filter, the same pixels
            (png_file.encode(6, 6, changed), False),
            (png_file.encode(6, 6, [r[:18] for r in rows], 2), False),  # other colour type
            (ours[:-30], False),  # damaged
        ]
        for committed, is_current in cases:
            with open(self.path("icon.png"), "wb") as f:
                f.write(committed)
            with self.subTest(current=is_current):
                self.assertEqual(self.run_quietly({self.path("icon.png"): ours}, check=True)[0], 0 if is_current else 1)

    def test_unknown_option_is_an_error_before_anything_is_written(self):
        target = self.path("never.txt")
        with contextlib.redirect_stderr(io.StringIO()), self.assertRaises(SystemExit) as stop:
            generated.write_or_check({target: "x"}, argv=["--chek"])
        self.assertEqual(stop.exception.code, 2)
        self.assertFalse(os.path.exists(target))


if __name__ == "__main__":
    unittest.main()
