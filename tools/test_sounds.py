#!/usr/bin/env python3
"""Tests of the synthesised sounds as the game gets them: each one long enough
for its moment, audible, unclipped and free of clicks at its ends; the music loop
long enough not to wear and small on disk.

    python3 -B tools/test_sounds.py"""
import io
import os
import struct
import sys
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_sounds  # noqa: E402

FULL = 32767.0
# Seconds each sound may last: a tick must not blur into the next, a jingle must
# be over before the player has read the dialog.
LENGTHS = {
    "click.wav": (0.02, 0.1), "tick.wav": (0.01, 0.1), "coin.wav": (0.03, 0.12),
    "work.wav": (0.05, 0.25), "couple.wav": (0.1, 0.5), "win.wav": (0.8, 2.5), "lose.wav": (0.8, 2.5),
    "engine.wav": (0.5, 2.0), "music.wav": (32.0, 60.0),
}
MUSIC_BYTES_AT_MOST = 1_000_000


def decode(data):
    with wave.open(io.BytesIO(data), "rb") as w:
        assert w.getnchannels() == 1 and w.getsampwidth() == 2, "16-bit mono"
        n = w.getnframes()
        return w.getframerate(), struct.unpack("<%dh" % n, w.readframes(n))


class SoundsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = {os.path.basename(path): data for path, data in make_sounds.outputs().items()}

    def test_every_sound_is_listed_with_its_length(self):
        self.assertEqual(set(self.files), set(LENGTHS))

    def test_each_sound_lasts_for_its_moment(self):
        for name, (shortest, longest) in LENGTHS.items():
            with self.subTest(name):
                rate, samples = decode(self.files[name])
                self.assertGreaterEqual(len(samples) / rate, shortest)
                self.assertLessEqual(len(samples) / rate, longest)

    def test_each_sound_is_heard_and_never_clips(self):
        for name, data in self.files.items():
            with self.subTest(name):
                _, samples = decode(data)
                peak = max(abs(s) for s in samples) / FULL
                rms = (sum(s * s for s in samples) / len(samples)) ** 0.5 / FULL
                self.assertGreater(rms, 0.03, "too quiet to hear")
                self.assertLess(peak, 0.95, "at the edge of clipping")

    def test_one_shots_start_and_end_at_rest(self):
        # A sample far from zero at either end clicks; the loops are tested for their seam.
        for name, data in self.files.items():
            if name in ("music.wav", "engine.wav"):
                continue
            with self.subTest(name):
                _, samples = decode(data)
                self.assertLess(abs(samples[0]) / FULL, 0.01)
                self.assertLess(abs(samples[-1]) / FULL, 0.01)

    def test_the_loops_meet_themselves_without_a_jump(self):
        for name in ("music.wav", "engine.wav"):
            with self.subTest(name):
                rate, samples = decode(self.files[name])
                # The step across the seam is no bigger than the loop's own steps.
                steepest = max(abs(b - a) for a, b in zip(samples, samples[1:]))
                self.assertLessEqual(abs(samples[0] - samples[-1]), steepest)

    def test_the_music_is_small_on_disk_and_does_not_repeat_a_bar_at_once(self):
        data = self.files["music.wav"]
        self.assertLessEqual(len(data), MUSIC_BYTES_AT_MOST)
        rate, samples = decode(data)
        # Eight-second stretches differ: the loop is not a short one pasted four times.
        span = 8 * rate
        quarters = [samples[i * span:(i + 1) * span] for i in range(len(samples) // span)]
        self.assertGreaterEqual(len(quarters), 4)
        for a in range(len(quarters)):
            for b in range(a + 1, len(quarters)):
                same = sum(1 for x, y in zip(quarters[a], quarters[b]) if abs(x - y) < 64)
                self.assertLess(same / span, 0.5, "stretches %d and %d are nearly the same" % (a, b))

    def test_the_same_run_writes_the_same_bytes(self):
        again = {os.path.basename(path): data for path, data in make_sounds.outputs().items()}
        self.assertEqual(again, self.files)


if __name__ == "__main__":
    unittest.main()
