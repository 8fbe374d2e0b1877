#!/usr/bin/python3
"""Draws the interlude pages' backdrops into content/sprites/chapters/: one night scene per chapter,
named after the interlude that opens it (Interlude_01 -> chapters/interlude_01.png).

The page is night blue (#141A33) with its moon at the top, the chapter's title in the middle and
the buttons at the bottom, so each scene stays dark and low in contrast, sits in the band between
the subtitle and the buttons, and fades into the page's colour at every edge (the game fits it
inside the page, the rest is the same colour). Drawn at 2x and scaled down; random choices come
from random.Random seeded by the scene's name, so the output is deterministic.

    /usr/bin/python3 tools/art/draw_chapters.py [--out content/sprites]
"""

import argparse
import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_art import lerp, save  # noqa: E402

SS = 2
SIZE = (540, 960)
NIGHT = (20, 26, 51)


def tone(t):
    """A shade between the page's night and a pale blue, t in 0..1 (kept dark)."""
    return lerp(NIGHT, (120, 130, 190), t)


def warm(t):
    return lerp(NIGHT, (255, 200, 110), t)


def pines(d, x0, x1, base, height, colour, rnd, count):
    for i in range(count):
        x = x0 + (x1 - x0) * i / max(1, count - 1) + rnd.uniform(-14, 14) * SS
        t = height * rnd.uniform(0.55, 1.0)
        d.polygon([(x - t * 0.28, base), (x, base - t), (x + t * 0.28, base)], fill=colour)


def glow(img, x, y, r, colour, alpha):
    layer = Image.new("RGBA", img.size, colour + (0,))
    ImageDraw.Draw(layer).ellipse([x - r, y - r, x + r, y + r], fill=colour + (alpha,))
    return Image.alpha_composite(img.convert("RGBA"), layer.filter(ImageFilter.GaussianBlur(r * 0.5))).convert("RGB")


def water(d, w, top, bottom, rnd):
    d.rectangle([0, top, w, bottom], fill=tone(0.1))
    for i in range(18):
        y = top + (bottom - top) * i / 18 + rnd.uniform(-3, 3) * SS
        x = rnd.uniform(0, w * 0.6)
        d.line([(x, y), (x + rnd.uniform(60, 200) * SS, y)], fill=tone(0.2), width=SS)


def framed(draw_scene, name):
    """A scene drawn into the band, faded into the night at every edge."""
    w, h = SIZE[0] * SS, SIZE[1] * SS
    img = Image.new("RGB", (w, h), NIGHT)
    rnd = random.Random(name)
    img = draw_scene(img, ImageDraw.Draw(img, "RGBA"), w, h, rnd)
    # Fade to the page's night towards the edges: strongest at the top (the moon and the title).
    n = 64
    mask = Image.new("L", (n, n), 0)
    mp = mask.load()
    for y in range(n):
        for x in range(n):
            u, v = (x + 0.5) / n, (y + 0.5) / n
            side = min(u, 1 - u) / 0.18
            top = (v - 0.34) / 0.16
            bottom = (1 - v) / 0.12
            mp[x, y] = int(255 * max(0.0, min(1.0, side, top, bottom)))
    mask = mask.resize((w, h), Image.BICUBIC)
    out = Image.composite(img, Image.new("RGB", (w, h), NIGHT), mask)
    return out.resize(SIZE, Image.LANCZOS)


def the_lake_house(img, d, w, h, rnd):
    """Chapter 1: the road through the pines to the house at the lake, first light."""
    horizon = h * 0.6
    for i in range(40):  # the first light over the trees, rising out of the night
        y = horizon - h * 0.12 * (1 - i / 40)
        d.line([(0, y), (w, y)], fill=lerp(NIGHT, (120, 90, 120), 0.35 * i / 40), width=int(h * 0.12 / 40) + 1)
    pines(d, -40, w + 40, horizon, h * 0.14, tone(0.05), rnd, 14)
    d.rectangle([w * 0.56, horizon - h * 0.07, w * 0.8, horizon], fill=tone(0.12))
    d.polygon([(w * 0.54, horizon - h * 0.07), (w * 0.68, horizon - h * 0.12), (w * 0.82, horizon - h * 0.07)],
              fill=tone(0.08))
    d.rectangle([w * 0.6, horizon - h * 0.055, w * 0.64, horizon - h * 0.035], fill=warm(0.55))
    d.rectangle([0, horizon, w, h], fill=tone(0.06))
    d.polygon([(w * 0.46, horizon), (w * 0.54, horizon), (w * 0.95, h), (w * 0.05, h)], fill=tone(0.14))
    for k in range(6):
        t0, t1 = k / 6 + 0.03, k / 6 + 0.08
        y0, y1 = horizon + (h - horizon) * t0 ** 1.5, horizon + (h - horizon) * t1 ** 1.5
        d.polygon([(w * 0.5 - 2 * SS - 14 * SS * t0, y0), (w * 0.5 + 2 * SS + 14 * SS * t0, y0),
                   (w * 0.5 + 2 * SS + 14 * SS * t1, y1), (w * 0.5 - 2 * SS - 14 * SS * t1, y1)], fill=tone(0.32))
    return glow(img, w * 0.62, horizon - h * 0.045, w * 0.08, (255, 200, 110), 90)


def the_boathouse(img, d, w, h, rnd):
    """Chapter 2: the boathouse on its stilts, its door open, a light moving inside."""
    shore = h * 0.64
    pines(d, -40, w + 40, shore - h * 0.02, h * 0.16, tone(0.05), rnd, 12)
    water(d, w, shore, h, rnd)
    bx, by, bw = w * 0.24, shore + h * 0.02, w * 0.52
    for k in range(5):
        x = bx + bw * k / 4
        d.line([(x, by), (x, by + h * 0.06)], fill=tone(0.18), width=4 * SS)
    d.rectangle([bx, by - bw * 0.42, bx + bw, by], fill=tone(0.16))
    d.polygon([(bx - bw * 0.06, by - bw * 0.42), (bx + bw / 2, by - bw * 0.72), (bx + bw * 1.06, by - bw * 0.42)],
              fill=tone(0.1))
    d.rectangle([bx + bw * 0.38, by - bw * 0.3, bx + bw * 0.62, by], fill=warm(0.35))
    d.polygon([(bx + bw * 0.38, by - bw * 0.3), (bx + bw * 0.26, by - bw * 0.27), (bx + bw * 0.26, by),
               (bx + bw * 0.38, by)], fill=tone(0.22))
    img = glow(img, bx + bw * 0.5, by - bw * 0.15, w * 0.12, (255, 190, 100), 80)
    d = ImageDraw.Draw(img, "RGBA")
    for k in range(6):  # its light broken on the water
        y = by + h * 0.07 + k * 10 * SS
        d.line([(bx + bw * 0.5 - (30 - 4 * k) * SS, y), (bx + bw * 0.5 + (30 - 4 * k) * SS, y)],
               fill=warm(0.3 - k * 0.04), width=2 * SS)
    return img


def adas_letters(img, d, w, h, rnd):
    """Chapter 3: the attic under the roof beams, the round window, envelopes in its light."""
    top, floor = h * 0.47, h * 0.84
    d.polygon([(0, floor), (w * 0.5, top), (w, floor)], fill=tone(0.09))
    for k in range(1, 5):
        t = k / 5
        d.line([(w * 0.5, top), (w * t, floor)], fill=tone(0.05), width=3 * SS)
    cx, cy, r = w * 0.5, top + h * 0.14, w * 0.09
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=tone(0.45))
    d.line([(cx - r, cy), (cx + r, cy)], fill=tone(0.12), width=4 * SS)
    d.line([(cx, cy - r), (cx, cy + r)], fill=tone(0.12), width=4 * SS)
    beam = Image.new("RGBA", img.size, (200, 210, 255, 0))
    ImageDraw.Draw(beam).polygon([(cx - r * 0.7, cy), (cx + r * 0.7, cy), (w * 0.66, floor), (w * 0.34, floor)],
                                 fill=(200, 210, 255, 40))
    img = Image.alpha_composite(img.convert("RGBA"), beam.filter(ImageFilter.GaussianBlur(10 * SS))).convert("RGB")
    d = ImageDraw.Draw(img, "RGBA")
    d.rectangle([0, floor, w, h], fill=tone(0.07))
    for k in range(9):
        ex = w * 0.3 + rnd.uniform(0, w * 0.36)
        ey = floor - rnd.uniform(0, h * 0.02)
        ew, eh = 34 * SS, 22 * SS
        a = math.radians(rnd.uniform(-25, 25))
        pts = [(-ew / 2, -eh / 2), (ew / 2, -eh / 2), (ew / 2, eh / 2), (-ew / 2, eh / 2)]
        pts = [(ex + x * math.cos(a) - y * math.sin(a), ey + x * math.sin(a) + y * math.cos(a)) for x, y in pts]
        d.polygon(pts, fill=tone(0.38))
    return img


def the_man_in_the_window(img, d, w, h, rnd):
    """Chapter 4: the house from the dock at night, one upstairs window lit, someone in it."""
    ground = h * 0.72
    pines(d, -40, w + 40, ground - h * 0.1, h * 0.12, tone(0.05), rnd, 12)
    hx, hw = w * 0.22, w * 0.56
    d.rectangle([hx, ground - hw * 0.7, hx + hw, ground], fill=tone(0.12))
    d.polygon([(hx - hw * 0.06, ground - hw * 0.7), (hx + hw / 2, ground - hw * 1.05),
               (hx + hw * 1.06, ground - hw * 0.7)], fill=tone(0.08))
    for k, lit in enumerate([False, True, False]):
        x = hx + hw * (0.14 + 0.28 * k)
        y = ground - hw * 0.56
        d.rectangle([x, y, x + hw * 0.16, y + hw * 0.18], fill=warm(0.7) if lit else tone(0.06))
        if lit:  # a figure against the curtain
            d.ellipse([x + hw * 0.05, y + hw * 0.03, x + hw * 0.11, y + hw * 0.09], fill=lerp(warm(0.7), NIGHT, 0.45))
            d.rectangle([x + hw * 0.04, y + hw * 0.085, x + hw * 0.12, y + hw * 0.18], fill=lerp(warm(0.7), NIGHT, 0.45))
    d.rectangle([hx + hw * 0.44, ground - hw * 0.22, hx + hw * 0.56, ground], fill=tone(0.05))
    d.rectangle([0, ground, w, h], fill=tone(0.07))
    img = glow(img, hx + hw * 0.5, ground - hw * 0.47, w * 0.1, (255, 200, 110), 90)
    return img


def lights_on_the_lake(img, d, w, h, rnd):
    """Chapter 5: the last night, lanterns drifting on the lake from the dock."""
    shore = h * 0.56
    pines(d, -40, w + 40, shore, h * 0.12, tone(0.05), rnd, 14)
    water(d, w, shore, h, rnd)
    lights = Image.new("RGBA", img.size, (255, 190, 90, 0))
    ld = ImageDraw.Draw(lights)
    spots = []
    for _ in range(16):
        t = rnd.random() ** 1.3
        spots.append((rnd.uniform(0.06, 0.94) * w, shore + h * 0.02 + (h * 0.3) * t, (4 + 10 * t) * SS))
    for x, y, r in spots:
        ld.ellipse([x - r * 2.2, y - r * 2.2, x + r * 2.2, y + r * 2.2], fill=(255, 180, 80, 50))
        for k in range(4):
            ld.line([(x - r, y + r * (1.3 + k)), (x + r, y + r * (1.3 + k))], fill=(255, 190, 100, 70 - 15 * k),
                    width=max(1, int(r * 0.25)))
    img = Image.alpha_composite(img.convert("RGBA"), lights.filter(ImageFilter.GaussianBlur(3 * SS))).convert("RGB")
    d = ImageDraw.Draw(img, "RGBA")
    for x, y, r in spots:
        d.rounded_rectangle([x - r * 0.6, y - r, x + r * 0.6, y + r * 0.4], radius=r * 0.3, fill=warm(0.8))
    d.polygon([(0, h * 0.86), (w * 0.42, h * 0.8), (w * 0.44, h * 0.84), (0, h)], fill=tone(0.03))
    return img


SCENES = [
    ("interlude_01", the_lake_house),
    ("interlude_02", the_boathouse),
    ("interlude_03", adas_letters),
    ("interlude_04", the_man_in_the_window),
    ("interlude_05", lights_on_the_lake),
]


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "content", "sprites"))
    out = os.path.join(os.path.normpath(ap.parse_args().out), "chapters")
    for name, scene in SCENES:
        save(framed(scene, name), os.path.join(out, name + ".png"))
    print("chapter backdrops written to", out)


if __name__ == "__main__":
    main()
