#!/usr/bin/env python3
"""Writes the game's sounds to content/resources/sounds/ (16-bit mono WAV: 22050 Hz,
the music loop 11025 Hz).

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


def wav(samples, rate=RATE):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples)
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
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


# The loop's bars: chord (semitones from A4, root first) and four melody notes a
# bar (None rests). Sixteen bars at 120 bpm make 32 seconds before it repeats.
C, AM, F, G, EM = (3, 7, 10), (0, 3, 7), (-4, 0, 3), (-2, 2, 5), (-5, -2, 2)
BARS = [
    (C, [7, 10, 7, 3]), (AM, [0, 3, 7, 3]), (F, [8, 7, 5, 3]), (G, [2, 5, 10, None]),
    (C, [7, 10, 15, 10]), (AM, [7, 3, 0, 3]), (F, [5, 8, 12, 8]), (G, [10, 7, 5, 2]),
    (F, [12, 8, 5, 8]), (G, [10, 7, 2, 5]), (EM, [14, 10, 7, 10]), (AM, [12, 7, 3, 0]),
    (F, [8, 12, 15, 12]), (G, [10, 14, 17, 14]), (C, [15, 10, 7, 3]), (G, [2, 5, 7, 10]),
]
MUSIC_RATE = 11025  # the loop has nothing above a few kHz: half the rate, half the file
BEAT = 0.5
# Drums join after the first four bars and rest in the last, so the loop breathes.
DRUM_BARS = range(4, 15)


def sine(phase):
    """Sine of unit amplitude for a phase in cycles."""
    return math.sin(2 * math.pi * phase)


def soft_triangle(phase):
    """A triangle's first three odd partials: its colour, with little left to fold at the loop's half rate."""
    return 0.81 * (sine(phase) - sine(3 * phase) / 9.0 + sine(5 * phase) / 25.0)


def add_note(out, rate, start, seconds, freq, gain, attack, decay, voice=sine):
    """Adds one note into `out` from sample `start`: `voice` (phase in cycles) under an
    attack, an exponential decay and a short fade that reaches zero inside the note."""
    n = int(round(seconds * rate))
    tail = 0.02 * rate
    for i in range(min(n, len(out) - start)):
        t = i / rate
        env = min(1.0, t / attack) * math.exp(-t * decay) * min(1.0, (n - i) / tail)
        out[start + i] += gain * env * voice(freq * t)


def music():
    """A 32-second loop in C: triangle melody, sine pads, a plucked bass, and from the
    fifth bar a soft kick and hat. Every note fades out inside its own span, so the
    end meets the start without a click."""
    rate = MUSIC_RATE
    bar = 4 * BEAT
    out = [0.0] * int(round(len(BARS) * bar * rate))
    noise = 12345  # a fixed seed: the same hiss every run
    for b, (chord, melody) in enumerate(BARS):
        at = int(round(b * bar * rate))
        for semi in chord:
            add_note(out, rate, at, bar, note_freq(semi - 12), 0.05, 0.08, 0.3)
        root = chord[0] - 24  # two octaves down: E2 to C3
        for beat, step in enumerate((0, 0, 7, 0)):
            add_note(out, rate, at + int(round(beat * BEAT * rate)), BEAT, note_freq(root + step), 0.16, 0.005, 5.0)
        for beat, semi in enumerate(melody):
            if semi is not None:
                add_note(out, rate, at + int(round(beat * BEAT * rate)), BEAT, note_freq(semi), 0.24, 0.01, 3.0,
                         voice=soft_triangle)
        if b not in DRUM_BARS:
            continue
        for beat in range(4):
            s = at + int(round(beat * BEAT * rate))
            if beat in (0, 2):  # kick: a sine falling from 110 to 50 Hz
                n = int(0.15 * rate)
                phase = 0.0
                for i in range(n):
                    t = i / rate
                    phase += 2 * math.pi * (50.0 + 60.0 * math.exp(-t * 30.0)) / rate
                    out[s + i] += 0.22 * math.exp(-t * 25.0) * (1.0 - i / n) * math.sin(phase)
            for half in (0, 1):  # hat on the eighths
                h = s + int(round(half * BEAT / 2 * rate))
                n = int(0.03 * rate)
                for i in range(n):
                    noise = (noise * 1103515245 + 12345) & 0x7FFFFFFF
                    out[h + i] += 0.035 * (1.0 - i / n) ** 3 * (noise / 0x3FFFFFFF - 1.0)
    return out


def chime(notes, seconds, hold, gain=0.35):
    """Notes one after another, `seconds` apart, the last one held for `hold` seconds."""
    total = int(round((len(notes) - 1) * seconds * RATE + hold * RATE))
    out = [0.0] * total
    for k, semi in enumerate(notes):
        length = hold if k == len(notes) - 1 else seconds * 2
        decay = 4.0 if k < len(notes) - 1 else 2.5
        for voice, octave, g in ((soft_triangle, 1, gain), (sine, 2, gain * 0.4)):
            add_note(out, RATE, int(round(k * seconds * RATE)), length, note_freq(semi) * octave, g, 0.005, decay,
                     voice=voice)
    return out


def win_jingle():
    """A rising major arpeggio landing on a held C."""
    return chime([3, 7, 10, 15, 19, 15], 0.11, 0.75)


def lose_jingle():
    """Four falling notes, the last one sagging with a slow wobble: a setback, not a buzzer."""
    notes = [-2, -3, -4]
    step = 0.28
    last = 0.9
    out = [0.0] * int(round((len(notes) * step + last) * RATE))
    for k, semi in enumerate(notes):
        add_note(out, RATE, int(round(k * step * RATE)), step, note_freq(semi - 12), 0.4, 0.01, 2.0, voice=soft_triangle)
    start = int(round(len(notes) * step * RATE))
    n = int(round(last * RATE))
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = note_freq(-17) * (1.0 - 0.04 * t) * (1.0 + 0.012 * math.sin(2 * math.pi * 5.0 * t))
        phase += f / RATE
        env = min(1.0, t / 0.01) * math.exp(-t * 2.0) * min(1.0, (n - i) / (0.05 * RATE))
        out[start + i] += 0.4 * env * soft_triangle(phase)
    return out


def coin():
    """The count-up's tick: two quick bright notes, B5 then E6."""
    out = [0.0] * n_samples(0.09)
    add_note(out, RATE, 0, 0.035, note_freq(14), 0.45, 0.002, 20.0)
    add_note(out, RATE, n_samples(0.03), 0.06, note_freq(19), 0.45, 0.002, 30.0)
    return out


def work_thud():
    """A patch worked: a short low thump under a puff of soil."""
    n = n_samples(0.12)
    out = []
    noise = 777
    smooth = 0.0
    for i in range(n):
        t = i / RATE
        noise = (noise * 1103515245 + 12345) & 0x7FFFFFFF
        smooth += 0.15 * ((noise / 0x3FFFFFFF - 1.0) - smooth)  # darkened: soil, not a hiss
        fade = min(1.0, t / 0.002) * (1.0 - i / n)  # from and to zero: no click
        out.append(fade * (0.5 * math.exp(-t * 40.0) * math.sin(2 * math.pi * 90.0 * t)
                           + 0.6 * math.exp(-t * 30.0) * smooth))
    return out


def couple_clunk():
    """The hitch locking: a thud with two ringing, out-of-tune metal partials."""
    n = n_samples(0.35)
    out = []
    for i in range(n):
        t = i / RATE
        fade = 1.0 - i / n
        s = 0.45 * math.exp(-t * 35.0) * math.sin(2 * math.pi * 70.0 * t)
        s += 0.22 * math.exp(-t * 12.0) * math.sin(2 * math.pi * 920.0 * t)
        s += 0.15 * math.exp(-t * 16.0) * math.sin(2 * math.pi * 1381.0 * t)
        out.append(fade * min(1.0, t / 0.001) * s)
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
              "engine.wav": engine_hum(), "win.wav": win_jingle(), "lose.wav": lose_jingle(),
              "coin.wav": coin(), "work.wav": work_thud(), "couple.wav": couple_clunk()}
    files = {os.path.join(OUT, name): wav(samples) for name, samples in sounds.items()}
    files[os.path.join(OUT, "music.wav")] = wav(music(), MUSIC_RATE)
    return files


if __name__ == "__main__":
    sys.exit(write_or_check(outputs(), doc=__doc__))
