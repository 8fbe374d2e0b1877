#!/usr/bin/python3
"""Draws the story's photos into content/sprites/photos/ and the alternative portraits the story
switches to (content/sprites/portraits/).

Photos are named as the story names them (`picture=lake_photo` -> photos/lake_photo.png) and listed
with their chapter, gallery flag and tag in content/game.json. "missing" is what a bubble shows
for a photo whose file is not there. Everything is drawn from shapes at 2x and scaled down; the
output is deterministic.

    /usr/bin/python3 tools/art/draw_photos.py [--out content/sprites]
"""

import argparse
import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_art import CAST, lerp, portrait, save, vertical_gradient  # noqa: E402

SS = 2


def sky(size, top, bottom):
    return vertical_gradient((size[0] * SS, size[1] * SS), top, bottom)


def stars(d, w, h, count, seed):
    rnd = random.Random(seed)
    for _ in range(count):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h)
        r = rnd.uniform(1.0, 2.6) * SS
        d.ellipse([x - r, y - r, x + r, y + r], fill=(255, 255, 240, rnd.randint(120, 255)))


def pines(d, w, base, height, colour, seed, count=26):
    rnd = random.Random(seed)
    for i in range(count):
        x = i * w / (count - 1) + rnd.uniform(-20, 20) * SS
        t = height * rnd.uniform(0.6, 1.0)
        half = t * 0.28
        d.polygon([(x - half, base), (x, base - t), (x + half, base)], fill=colour)


def house(d, x, y, s, wall, roof, window_lit, lit=True):
    d.rectangle([x, y - s * 0.6, x + s, y], fill=wall)
    d.polygon([(x - s * 0.1, y - s * 0.6), (x + s * 0.5, y - s * 1.0), (x + s * 1.1, y - s * 0.6)], fill=roof)
    win = window_lit if lit else lerp(wall, (0, 0, 0), 0.3)
    d.rectangle([x + s * 0.18, y - s * 0.45, x + s * 0.38, y - s * 0.25], fill=win)
    d.rectangle([x + s * 0.62, y - s * 0.45, x + s * 0.82, y - s * 0.25], fill=lerp(wall, (0, 0, 0), 0.35))
    d.rectangle([x + s * 0.44, y - s * 0.32, x + s * 0.56, y], fill=lerp(wall, (0, 0, 0), 0.45))


def finish(img, size, blur=0.0):
    img = img.convert("RGB")
    if blur:
        img = img.filter(ImageFilter.GaussianBlur(blur * SS))
    return img.resize(size, Image.LANCZOS)


def lake_night(size=(960, 640), lit=True, fog=False, seed="lake"):
    w, h = size[0] * SS, size[1] * SS
    img = sky(size, (12, 18, 48), (64, 58, 120))
    d = ImageDraw.Draw(img, "RGBA")
    stars(d, w, h * 0.5, 140, seed)
    d.ellipse([w * 0.78, h * 0.08, w * 0.86, h * 0.08 + w * 0.08], fill=(250, 244, 214))
    shore = h * 0.56
    pines(d, w, shore, h * 0.26, (14, 22, 38), seed)
    house(d, w * 0.58, shore - 2, w * 0.14, (58, 52, 70), (36, 30, 44), (255, 214, 120), lit)
    # The lake and its reflections.
    d.rectangle([0, shore, w, h], fill=(22, 30, 66))
    for i in range(40):
        y = shore + (h - shore) * i / 40
        d.line([(0, y), (w, y)], fill=(90, 96, 170, int(40 * (1 - i / 40))), width=SS)
    moon_x = w * 0.82
    for i in range(14):
        y = shore + 10 * SS + i * 14 * SS
        half = (30 - i) * SS
        d.line([(moon_x - half, y), (moon_x + half, y)], fill=(250, 244, 214, 150 - i * 9), width=3 * SS)
    if lit:
        lx = w * 0.58 + w * 0.14 * 0.28
        for i in range(8):
            y = shore + 8 * SS + i * 12 * SS
            d.line([(lx - 10 * SS, y), (lx + 10 * SS, y)], fill=(255, 214, 120, 140 - i * 16), width=2 * SS)
    # The dock, reaching into the water.
    wood = (92, 66, 46)
    d.polygon([(w * 0.18, shore + 4 * SS), (w * 0.28, shore + 4 * SS), (w * 0.42, h * 0.95), (w * 0.20, h * 0.95)],
              fill=wood)
    for k in range(9):
        t = k / 8
        y = shore + 4 * SS + (h * 0.95 - shore) * t
        x0 = w * (0.18 + 0.02 * t)
        x1 = w * (0.28 + 0.14 * t)
        d.line([(x0, y), (x1, y)], fill=(60, 42, 30), width=2 * SS)
    if fog:
        veil = Image.new("RGBA", img.size, (200, 206, 230, 0))
        vd = ImageDraw.Draw(veil)
        rnd = random.Random(seed + "fog")
        for _ in range(18):
            x, y = rnd.uniform(-w * 0.2, w), rnd.uniform(shore - h * 0.2, h)
            vd.ellipse([x, y, x + w * 0.5, y + h * 0.12], fill=(210, 216, 236, 70))
        img = Image.alpha_composite(img, veil.filter(ImageFilter.GaussianBlur(18 * SS)))
    return finish(img, size)


def lake_day(size=(960, 640), seed="day"):
    w, h = size[0] * SS, size[1] * SS
    img = sky(size, (140, 190, 235), (226, 236, 244))
    d = ImageDraw.Draw(img, "RGBA")
    rnd = random.Random(seed)
    for _ in range(5):
        x, y = rnd.uniform(0, w), rnd.uniform(h * 0.05, h * 0.3)
        for k in range(4):
            r = rnd.uniform(30, 60) * SS
            d.ellipse([x + k * r * 0.8, y - r * 0.5, x + k * r * 0.8 + r * 2, y + r], fill=(255, 255, 255, 200))
    shore = h * 0.58
    pines(d, w, shore, h * 0.3, (46, 92, 70), seed)
    house(d, w * 0.52, shore - 2, w * 0.2, (196, 120, 90), (110, 60, 52), (250, 240, 210), False)
    d.rectangle([0, shore, w, h], fill=(70, 130, 180))
    for i in range(30):
        y = shore + (h - shore) * i / 30
        d.line([(0, y), (w, y)], fill=(255, 255, 255, int(50 * (1 - i / 30))), width=SS)
    return finish(img, size)


def road_dawn(size=(720, 960), seed="road"):
    w, h = size[0] * SS, size[1] * SS
    img = sky(size, (250, 186, 150), (255, 232, 200))
    d = ImageDraw.Draw(img, "RGBA")
    d.ellipse([w * 0.42, h * 0.34, w * 0.58, h * 0.34 + w * 0.16], fill=(255, 246, 220))
    horizon = h * 0.46
    pines(d, w, horizon, h * 0.2, (92, 70, 90), seed, 18)
    d.rectangle([0, horizon, w, h], fill=(120, 110, 104))
    d.polygon([(w * 0.47, horizon), (w * 0.53, horizon), (w * 0.95, h), (w * 0.05, h)], fill=(70, 66, 72))
    for k in range(7):
        t0, t1 = k / 7 + 0.02, k / 7 + 0.07
        y0, y1 = horizon + (h - horizon) * t0 ** 1.6, horizon + (h - horizon) * t1 ** 1.6
        d.polygon([(w * 0.5 - 2 * SS - 20 * SS * t0, y0), (w * 0.5 + 2 * SS + 20 * SS * t0, y0),
                   (w * 0.5 + 2 * SS + 20 * SS * t1, y1), (w * 0.5 - 2 * SS - 20 * SS * t1, y1)],
                  fill=(250, 236, 190))
    # The car's dashboard along the bottom edge, as seen from the passenger seat.
    d.rounded_rectangle([-w * 0.1, h * 0.86, w * 1.1, h * 1.2], radius=60 * SS, fill=(34, 30, 36))
    return finish(img, size)


def window_closeup(size=(800, 800)):
    w, h = size[0] * SS, size[1] * SS
    img = Image.new("RGBA", (w, h), (40, 36, 52, 255))
    d = ImageDraw.Draw(img, "RGBA")
    for i in range(12):
        y = i * h / 12
        d.line([(0, y), (w, y)], fill=(30, 26, 40), width=4 * SS)
    d.rectangle([w * 0.2, h * 0.18, w * 0.8, h * 0.82], fill=(255, 214, 120))
    d.rectangle([w * 0.2, h * 0.18, w * 0.8, h * 0.82], outline=(70, 52, 40), width=14 * SS)
    d.line([(w * 0.5, h * 0.18), (w * 0.5, h * 0.82)], fill=(70, 52, 40), width=10 * SS)
    d.line([(w * 0.2, h * 0.5), (w * 0.8, h * 0.5)], fill=(70, 52, 40), width=10 * SS)
    # A figure behind the curtain.
    d.ellipse([w * 0.56, h * 0.26, w * 0.7, h * 0.4], fill=(120, 80, 50, 200))
    d.rounded_rectangle([w * 0.53, h * 0.38, w * 0.73, h * 0.7], radius=30 * SS, fill=(120, 80, 50, 200))
    return finish(img, size, blur=0.6)


def missing(size=(640, 480)):
    w, h = size[0] * SS, size[1] * SS
    img = Image.new("RGBA", (w, h), (226, 230, 238, 255))
    d = ImageDraw.Draw(img, "RGBA")
    cx, cy, s = w / 2, h / 2, min(w, h) * 0.3
    d.rounded_rectangle([cx - s, cy - s * 0.75, cx + s, cy + s * 0.75], radius=18 * SS, outline=(150, 158, 176),
                        width=8 * SS)
    d.polygon([(cx - s * 0.8, cy + s * 0.55), (cx - s * 0.2, cy - s * 0.1), (cx + s * 0.2, cy + s * 0.3),
               (cx + s * 0.45, cy + s * 0.05), (cx + s * 0.8, cy + s * 0.55)], fill=(150, 158, 176))
    d.ellipse([cx + s * 0.3, cy - s * 0.5, cx + s * 0.6, cy - s * 0.2], fill=(150, 158, 176))
    d.line([(cx - s * 1.1, cy + s * 0.9), (cx + s * 1.1, cy - s * 0.9)], fill=(226, 230, 238), width=18 * SS)
    d.line([(cx - s * 1.1, cy + s * 0.9), (cx + s * 1.1, cy - s * 0.9)], fill=(150, 158, 176), width=8 * SS)
    return finish(img, size)


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "content", "sprites"))
    out = os.path.normpath(ap.parse_args().out)
    photos = {
        "lake_photo": lake_night(),
        "lake_house_night": lake_night(lit=False, seed="night"),
        "lake_house_fog": lake_night(lit=False, fog=True, seed="fog"),
        "lake_house_day": lake_day(),
        "road_dawn": road_dawn(),
        "window_closeup": window_closeup(),
        "missing": missing(),
    }
    for name, img in photos.items():
        save(img, os.path.join(out, "photos", name + ".png"))

    # Maya's portrait after the lake: the same face on a night-blue ground.
    maya = next(e for e in CAST if e[0] == "maya")
    night = (maya[0], maya[1], (96, 120, 220), (40, 52, 140)) + tuple(maya[4:])
    save(portrait(night, 128), os.path.join(out, "portraits", "maya_lake_small.png"))
    save(portrait(night, 512), os.path.join(out, "portraits", "maya_lake_large.png"))


if __name__ == "__main__":
    main()
