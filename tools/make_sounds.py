#!/usr/bin/env python3
"""Writes the game's sounds to content/resources/sounds/ (16-bit mono 22050 Hz WAV).

The sounds are synthesised so they need no recording; the outputs are committed
and the build never runs this script. The same run always writes the same bytes.

    python3 tools/make_sounds.py            # rewrites the sounds
    python3 tools/make_sounds.py --check    # exits 1 if a committed one differs
"""
import io
import math
import os
import struct
import sys
import wave

from generated import ROOT, write_or_check

RATE = 22050
OUT = os.path.join(ROOT, "content", "resources", "sounds")


def wav(samples):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples)
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    return out.getvalue()


def n_samples(seconds):
    return int(round(seconds * RATE))


def tick(seconds, freq, decay):
    """A short percussive blip: a sine with a fast exponential fade."""
    n = n_samples(seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = math.exp(-t * decay) * (1.0 - i / n)  # reaches exactly zero at the end: no click
        out.append(0.8 * env * math.sin(2 * math.pi * freq * t))
    return out


def triangle(phase):
    """Triangle wave of unit amplitude for a phase in cycles."""
    p = phase % 1.0
    return 4.0 * p - 1.0 if p < 0.5 else 3.0 - 4.0 * p


def note_freq(semitones_from_a4):
    return 440.0 * 2.0 ** (semitones_from_a4 / 12.0)


def music():
    """Eight seconds, 120 bpm: a triangle melody over sine chords, C-Am-F-G."""
    total = n_samples(8.0)
    beat = 0.5
    out = [0.0] * total
    # Chords as semitones from A4, one per two seconds.
    chords = [(-21, -17, -14), (-24, -21, -17), (-28, -24, -21), (-26, -22, -19)]
    melody = [3, 7, 10, 7, 0, 3, 7, 3, -4, 0, 3, 0, -2, 2, 5, 2]  # one note a beat
    for c, chord in enumerate(chords):
        start = n_samples(c * 2.0)
        length = n_samples(2.0)
        for semi in chord:
            f = note_freq(semi)
            for i in range(length):
                t = i / RATE
                env = min(1.0, t / 0.05) * min(1.0, (length - i) / (0.05 * RATE))
                out[start + i] += 0.08 * env * math.sin(2 * math.pi * f * t)
    for b, semi in enumerate(melody):
        f = note_freq(semi)
        start = n_samples(b * beat)
        length = n_samples(beat)
        for i in range(length):
            t = i / RATE
            env = min(1.0, t / 0.01) * math.exp(-t * 3.0) * min(1.0, (length - i) / (0.02 * RATE))
            out[start + i] += 0.3 * env * triangle(f * t)
    return out


def engine_hum():
    """One second of low hum; every partial has a whole number of cycles so the loop is seamless."""
    n = n_samples(1.0)
    partials = [(55, 0.35), (110, 0.2), (165, 0.1), (220, 0.05)]
    out = []
    for i in range(n):
        t = i / RATE
        wobble = 1.0 + 0.15 * math.sin(2 * math.pi * 6 * t)  # the cylinders' throb
        s = sum(a * math.sin(2 * math.pi * f * t) for f, a in partials)
        out.append(0.9 * wobble * s)
    return out


def outputs():
    sounds = {"click.wav": tick(0.040, 1800.0, 120.0), "tick.wav": tick(0.020, 3200.0, 250.0),
              "music.wav": music(), "engine.wav": engine_hum()}
    return {os.path.join(OUT, name): wav(samples) for name, samples in sounds.items()}


if __name__ == "__main__":
    sys.exit(write_or_check(outputs(), doc=__doc__))
