#!/usr/bin/env python3
"""Writes the game's surface textures to content/resources/textures/ (RGB PNG).

Every texture tiles: its noise lives on a lattice that wraps at the edges, and
its stripes and bricks repeat a whole number of times across. Materials tint
them through their colour, so most are light and close to neutral. The outputs
are committed; the same run always writes the same pixels.

    python3 tools/make_textures.py            # rewrites the textures
    python3 tools/make_textures.py --check    # exits 1 if a committed one differs
"""
import math
import os
import random
import sys

from generated import ROOT, write_or_check
import png_file

OUT = os.path.join(ROOT, "content", "resources", "textures")


# ---------------------------------------------------------------- PNG

def png_bytes(size, pixels):
    """An 8-bit RGB PNG of size x size from rows of (r, g, b) floats in 0..1."""
    return png_file.encode(size, size, [bytes(_byte(c) for px in row for c in px) for row in pixels], colour_type=2)


def _byte(v):
    return max(0, min(255, int(round(v * 255))))


# ---------------------------------------------------------------- tileable noise

class Noise:
    """Value noise on a `cells` x `cells` lattice that wraps, so it tiles."""

    def __init__(self, seed, cells):
        rng = random.Random(seed)
        self.cells = cells
        self.grid = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def at(self, u, v):
        """u, v in 0..1 across the tile."""
        n = self.cells
        x, y = u * n, v * n
        x0, y0 = int(math.floor(x)), int(math.floor(y))
        fx, fy = _smooth(x - x0), _smooth(y - y0)
        g = self.grid
        a = g[y0 % n][x0 % n] + (g[y0 % n][(x0 + 1) % n] - g[y0 % n][x0 % n]) * fx
        b = g[(y0 + 1) % n][x0 % n] + (g[(y0 + 1) % n][(x0 + 1) % n] - g[(y0 + 1) % n][x0 % n]) * fx
        return a + (b - a) * fy


def _smooth(t):
    return t * t * (3 - 2 * t)


def fractal(seed, octaves, base=4):
    """Sum of `octaves` noises doubling in detail; a function of (u, v) in 0..1."""
    layers = [Noise(seed * 31 + i, base << i) for i in range(octaves)]
    weights = [0.5 ** i for i in range(octaves)]
    total = sum(weights)

    def f(u, v):
        return sum(w * n.at(u, v) for w, n in zip(weights, layers)) / total
    return f


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def shade(c, k):
    return tuple(x * k for x in c)


def image(size, fn):
    return [[fn(x / size, y / size, x, y) for x in range(size)] for y in range(size)]


def speckles(seed, size, count):
    """A set of pixel positions scattered over the tile."""
    rng = random.Random(seed)
    return {(rng.randrange(size), rng.randrange(size)) for _ in range(count)}


# ---------------------------------------------------------------- the textures

def grass(size=128):
    """Fine and even: broad blotches would show the tiling across a meadow."""
    n = fractal(1, 4, base=8)
    light_blades = speckles(2, size, size * size // 6)
    dark_blades = speckles(30, size, size * size // 8)
    dark, light = (0.30, 0.50, 0.16), (0.42, 0.62, 0.22)

    def px(u, v, x, y):
        c = mix(dark, light, n(u, v))
        if (x, y) in light_blades:
            c = shade(c, 1.15)
        elif (x, y) in dark_blades:
            c = shade(c, 0.82)
        return c
    return image(size, px)


def soil(size=128):
    """Fresh, unworked field soil: light brown with clods and a few stones."""
    n = fractal(3, 4)
    stones = speckles(4, size, size * 2)

    def px(u, v, x, y):
        c = mix((0.40, 0.29, 0.18), (0.58, 0.44, 0.29), n(u, v))
        return (0.62, 0.58, 0.52) if (x, y) in stones else c
    return image(size, px)


def ploughed(size=128, furrows=8):
    """Deep furrows along v: dark troughs, lit ridges; tints from the material."""
    n = fractal(5, 4)

    def px(u, v, x, y):
        ridge = 0.5 + 0.5 * math.cos(2 * math.pi * furrows * u)
        k = 0.45 + 0.55 * ridge ** 1.5 + 0.25 * (n(u, v) - 0.5)
        return shade((0.46, 0.32, 0.20), k * 1.25)
    return image(size, px)


def seeded(size=128, furrows=8):
    """Harrowed rows with seed dots and tiny shoots along the ridges."""
    base = ploughed(size, furrows)
    rng = random.Random(6)
    for i in range(furrows):
        x = int(round(i * size / furrows))
        for y in range(0, size, 4):
            if rng.random() < 0.55:
                for dx in (0, 1):
                    base[y][(x + dx) % size] = (0.45, 0.62, 0.22)
    return base


def crop_rows(size=128, rows=8):
    """Young green crop in rows over dark soil: what sprayed plants stand in."""
    n = fractal(7, 4)

    def px(u, v, x, y):
        t = 0.5 + 0.5 * math.cos(2 * math.pi * rows * u)
        leaf = mix((0.20, 0.44, 0.12), (0.42, 0.70, 0.22), n(u, v))
        return mix((0.30, 0.22, 0.14), leaf, min(1.0, t * 1.6))
    return image(size, px)


def stubble(size=128, rows=8):
    """A cut field: rows of short pale stalks over brown earth, straw lying between."""
    n = fractal(8, 4, base=8)
    stalks = speckles(9, size, size * size // 3)

    def px(u, v, x, y):
        across = (u * rows) % 1.0
        earth = mix((0.42, 0.33, 0.20), (0.55, 0.44, 0.28), n(u, v))
        straw = mix((0.70, 0.60, 0.34), (0.86, 0.76, 0.46), n(v, u))
        if across < 0.45:
            c = mix(straw, (0.95, 0.88, 0.62), 0.6) if (x, y) in stalks else shade(straw, 0.92)
        else:
            c = mix(earth, straw, 0.35) if (x, y) in stalks else earth
        return c
    return image(size, px)


def wheat(size=64):
    """Standing ripe crop: a dense mat of ears, each a short bright stroke with
    a shadow below it, over darker stalks."""
    n = fractal(10, 4, base=8)
    rng = random.Random(11)
    px_ = [[mix((0.72, 0.56, 0.22), (0.86, 0.70, 0.30), n(x / size, y / size)) for x in range(size)]
           for y in range(size)]
    for _ in range(size * size // 12):
        x, y = rng.randrange(size), rng.randrange(size)
        tone = 0.9 + 0.15 * rng.random()
        for k in range(2):
            px_[(y + k) % size][x] = shade((1.0, 0.90, 0.52), tone * (1.0 - 0.08 * k))
        px_[(y + 2) % size][x] = shade(px_[(y + 2) % size][x], 0.78)
    return px_


def asphalt(size=128):
    n = fractal(12, 5, base=8)
    grit = speckles(13, size, size * size // 5)

    def px(u, v, x, y):
        k = 0.30 + 0.12 * n(u, v)
        if (x, y) in grit:
            k += 0.07
        return (k, k, k * 1.04)
    return image(size, px)


def dirt_track(size=128):
    """A farm track: packed earth with two darker wheel ruts along v and pebbles."""
    n = fractal(14, 5)
    pebbles = speckles(15, size, size * 2)

    def px(u, v, x, y):
        c = mix((0.48, 0.38, 0.25), (0.62, 0.51, 0.35), n(u, v))
        for centre in (0.25, 0.75):
            d = abs(u - centre)
            if d < 0.08:
                c = shade(c, 0.80 + 0.2 * d / 0.08)
        return mix(c, (0.70, 0.66, 0.60), 0.4) if (x, y) in pebbles else c
    return image(size, px)


def water(size=128):
    """Ripples: the noise folded into bright crests; scrolls without a seam."""
    n = fractal(16, 4)

    def px(u, v, x, y):
        w = n(u, v)
        crest = max(0.0, 1.0 - abs(math.sin(2 * math.pi * (v * 4 + w * 1.5))) * 4.0)
        c = mix((0.10, 0.30, 0.48), (0.22, 0.50, 0.66), w)
        return mix(c, (0.75, 0.88, 0.95), crest * 0.6)
    return image(size, px)


def planks(size=128, boards=8):
    """Boards along v with grain and dark joints: light grey, for tinting."""
    n = fractal(17, 3)
    rng = random.Random(18)
    tone = [0.85 + 0.15 * rng.random() for _ in range(boards)]

    def px(u, v, x, y):
        b = int(u * boards) % boards
        grain = 0.5 + 0.5 * math.sin(2 * math.pi * (v * 3 + n(u, v) * 2 + b * 0.37) * 2)
        k = tone[b] * (0.82 + 0.12 * grain)
        if (x * boards) % size < 2:
            k *= 0.45
        return (k, k * 0.96, k * 0.90)
    return image(size, px)


def bark(size=64):
    n = fractal(19, 4)

    def px(u, v, x, y):
        ridge = abs(math.sin(2 * math.pi * (u * 6 + n(u, v) * 0.8)))
        return shade((0.42, 0.30, 0.20), 0.6 + 0.5 * ridge)
    return image(size, px)


def leaves(size=128):
    n = fractal(20, 5)
    bright = speckles(21, size, size * size // 7)

    def px(u, v, x, y):
        c = mix((0.14, 0.34, 0.10), (0.36, 0.60, 0.20), n(u, v))
        return shade(c, 1.2) if (x, y) in bright else c
    return image(size, px)


def rock(size=128):
    n = fractal(22, 5)
    m = fractal(23, 3, base=3)

    def px(u, v, x, y):
        k = 0.42 + 0.35 * n(u, v)
        crack = abs(m(u, v) - 0.5) < 0.006
        return (k * 0.5, k * 0.5, k * 0.52) if crack else (k, k * 0.98, k * 0.95)
    return image(size, px)


def bricks(size=128, rows=8, across=4):
    """Running bond: every other row shifted half a brick; light mortar."""
    n = fractal(24, 3)
    rng = random.Random(25)
    tone = [[0.85 + 0.15 * rng.random() for _ in range(across)] for _ in range(rows)]

    def px(u, v, x, y):
        r = int(v * rows) % rows
        shift = 0.5 / across if r % 2 else 0.0
        cu = (u + shift) * across
        b = int(cu) % across
        if (y * rows) % size < 2 or ((x + int(shift * size)) * across) % size < 2:
            return (0.80, 0.78, 0.74)
        k = tone[r][b] * (0.85 + 0.2 * n(u, v))
        return (0.72 * k, 0.36 * k, 0.26 * k)
    return image(size, px)


def roof_tiles(size=128, rows=8, across=8):
    """Overlapping tiles: each row darkens towards its lower edge."""
    n = fractal(26, 3)

    def px(u, v, x, y):
        r = int(v * rows)
        fy = (v * rows) % 1.0
        shift = 0.5 if r % 2 else 0.0
        fx = (u * across + shift) % 1.0
        k = 0.65 + 0.35 * (1.0 - fy) + 0.1 * (n(u, v) - 0.5)
        if fx < 0.05:
            k *= 0.6
        return (k, k, k)
    return image(size, px)


def paving(size=128, across=4):
    """Square slabs for pavements and the square."""
    n = fractal(27, 4)

    def px(u, v, x, y):
        if (x * across) % size < 2 or (y * across) % size < 2:
            return (0.45, 0.44, 0.42)
        k = 0.66 + 0.12 * n(u, v)
        return (k, k * 0.98, k * 0.94)
    return image(size, px)


def hay(size=64):
    n = fractal(28, 4)

    def px(u, v, x, y):
        s = 0.5 + 0.5 * math.sin(2 * math.pi * (u * 10 + n(u, v) * 3))
        return mix((0.70, 0.58, 0.28), (0.92, 0.82, 0.48), s)
    return image(size, px)


def tyre(size=64):
    """One tread lug across the tyre's width (v), chevron-bent; lugs repeat
    round the tyre (u) with the material's texture scale."""
    n = fractal(29, 3)

    def px(u, v, x, y):
        bend = abs(v - 0.5) * 0.5
        on_lug = 0.15 < (u + bend) % 1.0 < 0.55 and 0.06 < v < 0.94
        k = (0.62 if on_lug else 0.22) + 0.06 * (n(u, v) - 0.5)
        return (k, k, k)
    return image(size, px)


def plaid(size=64, checks=4):
    """A farmer's check shirt: red with dark and light bands both ways."""
    def px(u, v, x, y):
        a = (u * checks) % 1.0
        b = (v * checks) % 1.0
        dark = (a < 0.3) + (b < 0.3)
        light = (0.45 < a < 0.5) or (0.45 < b < 0.5)
        c = (0.78, 0.16, 0.12)
        if dark:
            c = shade(c, 0.75 if dark == 1 else 0.45)
        if light:
            c = mix(c, (0.95, 0.85, 0.75), 0.6)
        return c
    return image(size, px)


def lane_dash(size=64):
    """A road's centre line: white for the first half of v, asphalt after."""
    grey = asphalt(size)

    def px(u, v, x, y):
        return (0.93, 0.93, 0.88) if v < 0.5 else grey[y][x]
    return image(size, px)


def bay_mark(size=64):
    """A white P on blue, painted in a parking bay."""
    def px(u, v, x, y):
        # v runs up the picture's rows from the top here; the P stands upright
        # when the texture's v grows towards the bay's front.
        gx, gy = u, 1.0 - v
        stem = 0.3 < gx < 0.42 and 0.2 < gy < 0.8
        dx, dy = (gx - 0.48) / 0.2, (gy - 0.62) / 0.18
        r = math.hypot(dx, dy)
        bowl = 0.62 < r < 1.0 and gx > 0.42 - 0.01
        return (0.95, 0.95, 0.95) if stem or bowl else (0.12, 0.30, 0.70)
    return image(size, px)


TEXTURES = {
    "grass": grass, "soil": soil, "ploughed": ploughed, "seeded": seeded, "crop_rows": crop_rows,
    "stubble": stubble, "wheat": wheat, "asphalt": asphalt, "dirt_track": dirt_track, "water": water,
    "planks": planks, "bark": bark, "leaves": leaves, "rock": rock, "bricks": bricks,
    "roof_tiles": roof_tiles, "paving": paving, "hay": hay, "tyre": tyre, "plaid": plaid,
    "lane_dash": lane_dash, "bay_mark": bay_mark,
}


def outputs():
    out = {}
    for name, make in TEXTURES.items():
        pixels = make()
        out[os.path.join(OUT, name + ".png")] = png_bytes(len(pixels), pixels)
    return out


if __name__ == "__main__":
    sys.exit(write_or_check(outputs(), doc=__doc__))
