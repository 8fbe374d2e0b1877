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
from draw_art import CAST, draw_person, lerp, portrait, save, vertical_gradient  # noqa: E402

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


# ---- the chapters' photos (chapter 1 to the endings) ----
# Phone photos: drawn at 2x, a soft vignette like a phone lens and a light grain from a seeded
# generator (so a second run writes the same bytes). They are drawn on RGB canvases, where
# ImageDraw blends a translucent fill (on an RGBA canvas it would replace the pixel, alpha too);
# soft layers (glows, steam, light) are composited with over().


def over(img, layer):
    """The RGB picture with an RGBA layer composited over it."""
    return Image.alpha_composite(img.convert("RGBA"), layer).convert("RGB")


def phone_look(img, seed, vignette=0.35, grain=6):
    """Vignette and grain on an RGB picture at 2x."""
    w, h = img.size
    n = 64
    mask = Image.new("L", (n, n), 0)
    mp = mask.load()
    for y in range(n):
        for x in range(n):
            t = math.hypot((x + 0.5) / n - 0.5, (y + 0.5) / n - 0.5) / 0.7071
            mp[x, y] = int(255 * vignette * max(0.0, t - 0.35) / 0.65)
    dark = Image.new("RGB", (w, h), (10, 8, 16))
    dark.putalpha(mask.resize((w, h), Image.BICUBIC))
    img = over(img, dark)
    if grain:
        rnd = random.Random(seed + "grain")
        gw, gh = w // 4, h // 4
        noise = Image.new("L", (gw, gh))
        noise.putdata([rnd.randint(128 - grain * 4, 128 + grain * 4) for _ in range(gw * gh)])
        noise = noise.resize((w, h), Image.BICUBIC).convert("RGB")
        img = Image.blend(img, noise, grain / 100.0)
    return img


def glow(img, x, y, r, colour, strength=160):
    """A soft round light (lamp, lantern, stove) added over the picture."""
    layer = Image.new("RGBA", img.size, colour + (0,))
    ImageDraw.Draw(layer).ellipse([x - r, y - r, x + r, y + r], fill=colour + (strength,))
    return over(img, layer.filter(ImageFilter.GaussianBlur(r * 0.45)))


def planks(d, box, base, seam, count, vertical=False, rnd=None):
    x0, y0, x1, y1 = box
    d.rectangle(box, fill=base)
    for k in range(1, count):
        if vertical:
            x = x0 + (x1 - x0) * k / count
            d.line([(x, y0), (x, y1)], fill=seam, width=2 * SS)
        else:
            y = y0 + (y1 - y0) * k / count
            d.line([(x0, y), (x1, y)], fill=seam, width=2 * SS)
    if rnd:  # a few knots and streaks in the grain
        for _ in range(count * 3):
            x, y = rnd.uniform(x0, x1), rnd.uniform(y0, y1)
            d.line([(x, y), (x + rnd.uniform(30, 120) * SS, y + rnd.uniform(-2, 2) * SS)], fill=seam + (90,), width=SS)


def scribble(d, x, y, width, rows, colour, rnd, line_h=18, stroke=2):
    """Handwriting seen from too far to read: loops along ruled rows."""
    for r in range(rows):
        yy = y + r * line_h * SS
        end = x + width * (rnd.uniform(0.55, 1.0) if r == rows - 1 else rnd.uniform(0.88, 1.0))
        xx = x
        pts = []
        while xx < end:
            pts.append((xx, yy + rnd.uniform(-4, 4) * SS))
            xx += rnd.uniform(4, 9) * SS
            if rnd.random() < 0.12:  # a gap between words
                if len(pts) > 1:
                    d.line(pts, fill=colour, width=stroke * SS, joint="curve")
                pts = []
                xx += rnd.uniform(6, 12) * SS
        if len(pts) > 1:
            d.line(pts, fill=colour, width=stroke * SS, joint="curve")


def rotated_paste(img, piece, centre, angle):
    """Pastes a piece (a card, a sheet; an RGBA one keeps its own soft edge) turned by angle degrees."""
    mask = piece.getchannel("A") if piece.mode == "RGBA" else Image.new("L", piece.size, 255)
    piece = piece.convert("RGB").rotate(angle, resample=Image.BICUBIC, expand=True)
    mask = mask.rotate(angle, resample=Image.BICUBIC, expand=True)
    img.paste(piece, (int(centre[0] - piece.width / 2), int(centre[1] - piece.height / 2)), mask)


def warm_mug(size=(960, 640), seed="mug"):
    """The kitchen of the lake house on arrival: a clean mug still steaming, bread, the stove lit."""
    w, h = size[0] * SS, size[1] * SS
    rnd = random.Random(seed)
    img = vertical_gradient((w, h), (96, 70, 52), (58, 40, 30)).convert("RGB")
    d = ImageDraw.Draw(img, "RGBA")
    planks(d, [0, 0, w, h * 0.55], (110, 80, 58), (80, 56, 40), 9, vertical=True, rnd=rnd)
    # the window behind, grey morning light
    view = vertical_gradient((int(w * 0.26), int(h * 0.36)), (186, 198, 212), (214, 222, 230)).convert("RGB")
    pines(ImageDraw.Draw(view), view.width, view.height * 1.02, view.height * 0.5, (150, 166, 176), seed, 10)
    img.paste(view, (int(w * 0.08), int(h * 0.08)))
    d.rectangle([w * 0.08, h * 0.08, w * 0.34, h * 0.44], outline=(232, 226, 214), width=8 * SS)
    d.line([(w * 0.21, h * 0.08), (w * 0.21, h * 0.44)], fill=(232, 226, 214), width=6 * SS)
    # the stove on the right, its door glowing
    d.rounded_rectangle([w * 0.7, h * 0.14, w * 0.92, h * 0.58], radius=10 * SS, fill=(36, 32, 34))
    d.rectangle([w * 0.79, 0, w * 0.83, h * 0.14], fill=(44, 40, 42))
    d.rounded_rectangle([w * 0.74, h * 0.3, w * 0.88, h * 0.48], radius=8 * SS, fill=(255, 150, 60))
    for k in range(4):
        x = w * (0.755 + 0.035 * k)
        d.line([(x, h * 0.3), (x, h * 0.48)], fill=(60, 40, 30), width=3 * SS)
    img = glow(img, w * 0.81, h * 0.4, w * 0.16, (255, 150, 60), 120)
    d = ImageDraw.Draw(img, "RGBA")
    # the table top
    d.rectangle([0, h * 0.55, w, h], fill=(150, 104, 66))
    planks(d, [0, h * 0.55, w, h], (150, 104, 66), (118, 80, 50), 5, rnd=rnd)
    d.line([(0, h * 0.55), (w, h * 0.55)], fill=(190, 140, 96), width=4 * SS)
    # the bread on a board
    d.rounded_rectangle([w * 0.1, h * 0.7, w * 0.44, h * 0.86], radius=12 * SS, fill=(176, 128, 80))
    d.ellipse([w * 0.13, h * 0.6, w * 0.38, h * 0.8], fill=(196, 132, 62))
    d.chord([w * 0.13, h * 0.6, w * 0.38, h * 0.8], 180, 360, fill=(214, 150, 76))
    for k in range(3):
        x = w * (0.18 + 0.06 * k)
        d.line([(x, h * 0.64), (x + w * 0.03, h * 0.7)], fill=(240, 200, 140), width=4 * SS)
    d.chord([w * 0.36, h * 0.62, w * 0.42, h * 0.78], 90, 270, fill=(240, 222, 180))  # the cut end
    # the mug: body, handle, coffee, steam
    mx, my, mw, mh = w * 0.56, h * 0.52, w * 0.14, h * 0.28
    d.ellipse([mx - mw * 0.05, my + mh * 0.72, mx + mw * 1.3, my + mh * 1.02], fill=(90, 60, 40, 90))
    d.ellipse([mx + mw * 0.7, my + mh * 0.2, mx + mw * 1.15, my + mh * 0.7], outline=(232, 236, 240), width=10 * SS)
    d.rectangle([mx, my, mx + mw, my + mh * 0.9], fill=(232, 236, 240))
    d.ellipse([mx, my + mh * 0.8, mx + mw, my + mh], fill=(232, 236, 240))
    d.rectangle([mx + mw * 0.1, my + mh * 0.35, mx + mw * 0.18, my + mh * 0.8], fill=(255, 255, 255, 160))
    d.ellipse([mx, my - mh * 0.1, mx + mw, my + mh * 0.1], fill=(210, 216, 222))
    d.ellipse([mx + mw * 0.06, my - mh * 0.07, mx + mw * 0.94, my + mh * 0.07], fill=(92, 56, 34))
    steam = Image.new("RGBA", img.size, (255, 255, 255, 0))
    sd = ImageDraw.Draw(steam)
    for k in range(3):
        x = mx + mw * (0.3 + 0.2 * k)
        pts = [(x + math.sin(t / 3.0 + k) * 10 * SS, my - t * 9 * SS) for t in range(16)]
        sd.line(pts, fill=(255, 255, 255, 130), width=7 * SS, joint="curve")
    img = over(img, steam.filter(ImageFilter.GaussianBlur(5 * SS)))
    return finish(phone_look(img, seed), size)


def frost_footprints(size=(720, 960), seed="frost"):
    """Sunday dawn: footprints in the frosty grass, leading to the boathouse left open."""
    w, h = size[0] * SS, size[1] * SS
    img = sky(size, (176, 190, 214), (240, 220, 214)).convert("RGB")
    d = ImageDraw.Draw(img, "RGBA")
    horizon = h * 0.34
    d.rectangle([0, horizon - h * 0.02, w, horizon + h * 0.02], fill=(170, 184, 206))  # the lake far off
    pines(d, w, horizon - h * 0.02, h * 0.12, (112, 124, 146), seed, 16)
    # the boathouse, its door open on the dark inside
    bx, by, bs = w * 0.56, horizon + h * 0.04, w * 0.3
    d.rectangle([bx, by - bs * 0.55, bx + bs, by], fill=(120, 84, 70))
    d.polygon([(bx - bs * 0.08, by - bs * 0.55), (bx + bs * 0.5, by - bs * 0.9), (bx + bs * 1.08, by - bs * 0.55)],
              fill=(70, 56, 60))
    d.polygon([(bx - bs * 0.08, by - bs * 0.55), (bx + bs * 0.5, by - bs * 0.9), (bx + bs * 0.5, by - bs * 0.84),
               (bx + bs * 0.02, by - bs * 0.53)], fill=(236, 240, 248))  # frost on the roof
    d.rectangle([bx + bs * 0.34, by - bs * 0.4, bx + bs * 0.66, by], fill=(24, 20, 26))
    d.polygon([(bx + bs * 0.34, by - bs * 0.4), (bx + bs * 0.2, by - bs * 0.36), (bx + bs * 0.2, by + bs * 0.04),
               (bx + bs * 0.34, by)], fill=(140, 100, 84))  # the door, swung out
    # frosty grass down to the bottom edge
    d.polygon([(0, horizon + h * 0.02), (w, horizon + h * 0.02), (w, h), (0, h)], fill=(214, 224, 236))
    rnd = random.Random(seed)
    for _ in range(2600):
        y = rnd.uniform(horizon + h * 0.02, h)
        t = (y - horizon) / (h - horizon)
        x = rnd.uniform(0, w)
        g = rnd.randint(150, 200)
        d.line([(x, y), (x + rnd.uniform(-3, 3) * SS * t, y - rnd.uniform(4, 16) * SS * t)],
               fill=(g - 40, g, g + 30, 200), width=max(1, int(SS * t * 1.5)))
    for _ in range(900):  # the frost glitter
        y = rnd.uniform(horizon + h * 0.02, h)
        x = rnd.uniform(0, w)
        r = rnd.uniform(0.5, 1.6) * SS
        d.ellipse([x - r, y - r, x + r, y + r], fill=(255, 255, 255, 220))
    # the footprints: pairs getting smaller towards the door, dark green where the frost is pressed
    for k in range(11):
        t = k / 10.0
        cy = h * 0.97 - (h * 0.97 - (by + h * 0.01)) * (1 - (1 - t) ** 1.35)
        cx = w * 0.36 + (bx + bs * 0.5 - w * 0.36) * t
        scale = 1.0 - 0.86 * t
        side = -1 if k % 2 else 1
        fx = cx + side * 22 * SS * scale
        fw, fh = 26 * SS * scale, 62 * SS * scale
        d.ellipse([fx - fw / 2, cy - fh / 2, fx + fw / 2, cy + fh * 0.15], fill=(84, 110, 96, 210))
        d.ellipse([fx - fw * 0.42, cy + fh * 0.2, fx + fw * 0.42, cy + fh / 2], fill=(84, 110, 96, 210))
    # the low sun just over the trees on the left
    img = glow(img, w * 0.16, horizon - h * 0.06, w * 0.14, (255, 230, 200), 170)
    return finish(phone_look(img, seed, vignette=0.3), size, blur=0.3)


def ada_postcard(size=(960, 640), seed="postcard"):
    """Ada's old postcard of the lake, found in the boathouse, lying on the workbench."""
    w, h = size[0] * SS, size[1] * SS
    rnd = random.Random(seed)
    img = Image.new("RGB", (w, h), (0, 0, 0))
    d = ImageDraw.Draw(img, "RGBA")
    planks(d, [0, 0, w, h], (112, 86, 64), (84, 62, 46), 6, rnd=rnd)
    # a coil of rope and a tin in the corner, so the bench reads as a boathouse's
    for k in range(5):
        r = (70 - k * 10) * SS
        d.ellipse([w * 0.9 - r, h * 0.16 - r, w * 0.9 + r, h * 0.16 + r], outline=(196, 170, 120), width=6 * SS)
    d.ellipse([w * 0.03, h * 0.72, w * 0.17, h * 0.96], fill=(120, 128, 134))
    d.ellipse([w * 0.045, h * 0.74, w * 0.155, h * 0.92], fill=(150, 158, 164))
    # the card: the picture side on the left, the written side on the right (an open folding card)
    cw, ch = int(w * 0.7), int(h * 0.62)
    card = Image.new("RGB", (cw, ch), (238, 226, 196))
    cd = ImageDraw.Draw(card, "RGBA")
    cd.rectangle([0, 0, cw, ch], fill=(238, 226, 196))
    half = cw // 2
    # the faded printed view: sky, lake, pines, the house
    pic = [int(cw * 0.03), int(ch * 0.06), half - int(cw * 0.02), ch - int(ch * 0.06)]
    picture = vertical_gradient((pic[2] - pic[0], pic[3] - pic[1]), (150, 190, 200), (240, 220, 170)).convert("RGB")
    pd = ImageDraw.Draw(picture, "RGBA")
    pw, ph = picture.size
    pd.rectangle([0, ph * 0.6, pw, ph], fill=(90, 140, 150))
    pines(pd, pw, ph * 0.6, ph * 0.3, (70, 110, 90), seed, 14)
    house(pd, pw * 0.5, ph * 0.6, pw * 0.22, (200, 130, 100), (120, 70, 60), (250, 230, 180), False)
    for i in range(10):
        y = ph * 0.62 + i * ph * 0.04
        pd.line([(0, y), (pw, y)], fill=(255, 255, 255, 50), width=SS)
    card.paste(picture, (pic[0], pic[1]))
    cd.line([(half, ch * 0.06), (half, ch * 0.94)], fill=(200, 184, 150), width=2 * SS)
    # the stamp, the postmark and the address lines
    cd.rectangle([cw - cw * 0.14, ch * 0.08, cw - cw * 0.04, ch * 0.3], fill=(190, 70, 60))
    cd.rectangle([cw - cw * 0.13, ch * 0.1, cw - cw * 0.05, ch * 0.28], fill=(220, 200, 150))
    cd.ellipse([cw - cw * 0.115, ch * 0.14, cw - cw * 0.065, ch * 0.24], fill=(60, 120, 110))
    for k in range(3):
        cd.arc([cw - cw * 0.26 + k * 8 * SS, ch * 0.1, cw - cw * 0.1 + k * 8 * SS, ch * 0.32], 100, 260,
               fill=(80, 70, 90, 150), width=2 * SS)
    for k in range(3):
        y = ch * (0.56 + 0.12 * k)
        cd.line([(half + cw * 0.26, y), (cw - cw * 0.05, y)], fill=(170, 150, 120), width=2 * SS)
    scribble(cd, half + cw * 0.04, ch * 0.16, cw * 0.2, 7, (40, 50, 110, 230), rnd, line_h=22)
    # yellowed edges and a crease
    edge = Image.new("RGBA", card.size, (150, 110, 50, 0))
    ImageDraw.Draw(edge).rectangle([0, 0, cw - 1, ch - 1], outline=(150, 110, 50, 90), width=10 * SS)
    card = over(card, edge.filter(ImageFilter.GaussianBlur(6 * SS)))
    shadow = Image.new("RGBA", (cw + 60 * SS, ch + 60 * SS), (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rectangle([30 * SS, 36 * SS, cw + 30 * SS, ch + 36 * SS], fill=(0, 0, 0, 120))
    rotated_paste(img, shadow.filter(ImageFilter.GaussianBlur(12 * SS)), (w * 0.47, h * 0.52), 6)
    rotated_paste(img, card, (w * 0.46, h * 0.5), 6)
    img = glow(img, w * 0.3, h * 0.2, w * 0.3, (255, 240, 210), 70)  # torch light from above
    return finish(phone_look(img, seed), size)


def attic_letters(size=(800, 800), seed="attic"):
    """The attic: slanted beams, a round window, a box spilling tied bundles of letters."""
    w, h = size[0] * SS, size[1] * SS
    rnd = random.Random(seed)
    img = Image.new("RGB", (w, h), (54, 42, 38))
    d = ImageDraw.Draw(img, "RGBA")
    # the sloping roof boards and beams meeting at the top
    d.polygon([(0, 0), (w * 0.5, 0), (0, h * 0.62)], fill=(74, 56, 46))
    d.polygon([(w, 0), (w * 0.5, 0), (w, h * 0.62)], fill=(66, 50, 42))
    for k in range(6):
        t = k / 5.0
        d.line([(w * 0.5 * t, 0), (0, h * 0.62 * t)], fill=(46, 34, 30), width=3 * SS)
        d.line([(w - w * 0.5 * t, 0), (w, h * 0.62 * t)], fill=(46, 34, 30), width=3 * SS)
    d.polygon([(w * 0.1, 0), (w * 0.16, 0), (0, h * 0.26), (0, h * 0.17)], fill=(96, 70, 52))
    d.polygon([(w * 0.9, 0), (w * 0.84, 0), (w, h * 0.26), (w, h * 0.17)], fill=(90, 66, 50))
    # the round window at the gable, pale light
    cx, cy, r = w * 0.5, h * 0.24, w * 0.1
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(214, 222, 232))
    d.ellipse([cx - r, cy - r, cx + r, cy + r], outline=(120, 96, 76), width=8 * SS)
    d.line([(cx - r, cy), (cx + r, cy)], fill=(120, 96, 76), width=5 * SS)
    d.line([(cx, cy - r), (cx, cy + r)], fill=(120, 96, 76), width=5 * SS)
    img = glow(img, cx, cy, r * 2.2, (230, 236, 250), 90)
    beam = Image.new("RGBA", img.size, (255, 246, 220, 0))
    ImageDraw.Draw(beam).polygon([(cx - r * 0.8, cy), (cx + r * 0.8, cy), (w * 0.72, h * 0.85), (w * 0.3, h * 0.85)],
                                 fill=(255, 246, 220, 46))
    img = over(img, beam.filter(ImageFilter.GaussianBlur(14 * SS)))
    d = ImageDraw.Draw(img, "RGBA")
    # the floor
    planks(d, [0, h * 0.62, w, h], (92, 70, 52), (66, 50, 38), 5, rnd=rnd)
    for _ in range(60):  # dust in the light
        x, y = rnd.uniform(w * 0.35, w * 0.65), rnd.uniform(h * 0.3, h * 0.8)
        rr = rnd.uniform(0.8, 2.2) * SS
        d.ellipse([x - rr, y - rr, x + rr, y + rr], fill=(255, 250, 230, rnd.randint(60, 160)))
    # the cardboard box, its flaps open
    bx0, by0, bx1, by1 = w * 0.24, h * 0.6, w * 0.76, h * 0.92
    d.rectangle([bx0, by0, bx1, by1], fill=(176, 134, 88))
    d.polygon([(bx0, by0), (bx0 - w * 0.08, by0 - h * 0.08), (bx0 + w * 0.12, by0 - h * 0.06), (bx0 + w * 0.16, by0)],
              fill=(196, 152, 104))
    d.polygon([(bx1, by0), (bx1 + w * 0.08, by0 - h * 0.08), (bx1 - w * 0.12, by0 - h * 0.06), (bx1 - w * 0.16, by0)],
              fill=(160, 120, 80))
    # bundles of envelopes standing in the box, and two fallen out on the floor
    paper = [(240, 232, 212), (226, 214, 188), (236, 222, 200), (214, 206, 196)]
    for k in range(7):
        ex = bx0 + w * 0.03 + k * w * 0.065
        ey = by0 - h * rnd.uniform(0.04, 0.1)
        col = paper[k % len(paper)]
        d.rectangle([ex, ey, ex + w * 0.055, by0 + h * 0.04], fill=col, outline=(150, 130, 110), width=SS)
        d.line([(ex, ey + h * 0.05), (ex + w * 0.055, ey + h * 0.05)], fill=(190, 60, 70), width=3 * SS)
    for (ex, ey, ang) in [(w * 0.16, h * 0.9, 18), (w * 0.84, h * 0.93, -12)]:
        env = Image.new("RGB", (int(w * 0.16), int(h * 0.1)), (232, 222, 200))
        ed = ImageDraw.Draw(env)
        ew, eh = env.size
        ed.line([(0, 0), (ew / 2, eh * 0.55), (ew, 0)], fill=(170, 150, 120), width=2 * SS)
        ed.rectangle([0, 0, ew - 1, eh - 1], outline=(170, 150, 120), width=SS)
        ed.rectangle([ew * 0.78, eh * 0.12, ew * 0.92, eh * 0.42], fill=(70, 110, 150))
        rotated_paste(img, env, (ex, ey), ang)
    d = ImageDraw.Draw(img, "RGBA")
    d.line([(bx0, by0), (bx1, by0)], fill=(130, 96, 60), width=3 * SS)
    return finish(phone_look(img, seed, vignette=0.5), size)


def crew_summer(size=(960, 720), seed="crew"):
    """A printed photo of the five of them as teenagers on the dock, held over the attic floor."""
    w, h = size[0] * SS, size[1] * SS
    rnd = random.Random(seed)
    img = Image.new("RGB", (w, h), (0, 0, 0))
    d = ImageDraw.Draw(img, "RGBA")
    planks(d, [0, 0, w, h], (84, 64, 50), (60, 46, 36), 7, rnd=rnd)
    # the print: white border, a summer day gone soft and warm with age
    pw, ph = int(w * 0.74), int(h * 0.74)
    border = int(18 * SS)
    iw, ih = pw - 2 * border, ph - int(3.2 * border)
    pic = vertical_gradient((iw, ih), (150, 200, 230), (250, 230, 190)).convert("RGB")
    pd = ImageDraw.Draw(pic, "RGBA")
    water = ih * 0.5
    pd.rectangle([0, water, iw, ih], fill=(70, 140, 170))
    pines(pd, iw, water, ih * 0.18, (70, 120, 90), seed, 18)
    for i in range(12):
        y = water + i * ih * 0.04
        pd.line([(0, y), (iw, y)], fill=(255, 255, 255, 60), width=SS)
    pd.ellipse([iw * 0.82, ih * 0.06, iw * 0.92, ih * 0.06 + iw * 0.1], fill=(255, 250, 220))
    pd.polygon([(0, ih * 0.8), (iw, ih * 0.76), (iw, ih), (0, ih)], fill=(150, 110, 74))  # the dock
    for k in range(1, 6):
        pd.line([(iw * k / 6, ih * 0.78), (iw * k / 6 - iw * 0.02, ih)], fill=(110, 80, 56), width=2 * SS)
    # Maya, Leo, the player, Nora and Sam at fifteen, the same colours as their portraits
    kids = [
        ((250, 220, 196), (200, 110, 50), "bun", (245, 128, 40, 255)),
        ((232, 188, 150), (40, 33, 30), "short", (59, 100, 220, 255)),
        ((247, 210, 180), (92, 52, 38), "long", (255, 94, 150, 255)),
        ((236, 200, 170), (70, 50, 40), "short", (148, 163, 184, 255)),
        ((198, 142, 105), (28, 24, 22), "curly", (16, 150, 130, 255)),
    ]
    n = iw / 4.0  # draw_person draws on an n*4 canvas
    for k, (skin, hair, style, shirt) in enumerate(kids):
        cx = iw * (0.16 + 0.17 * k)
        cy = ih * (0.66 + (0.02 if k % 2 else 0))
        fs = ih * 0.62
        draw_person(pd, n, skin, hair, style, shift=((cx - iw / 2) / iw, (cy - iw / 2) / iw), scale=fs / iw,
                    shirt=shirt)
    # the colours of an old print: warmer, flatter, a little faded
    faded = Image.blend(pic.convert("RGB"), Image.new("RGB", pic.size, (236, 200, 150)), 0.22)
    printed = Image.new("RGB", (pw, ph), (246, 242, 232))
    printed.paste(faded, (border, border))
    ImageDraw.Draw(printed).rectangle([0, 0, pw - 1, ph - 1], outline=(220, 214, 200), width=SS)
    shadow = Image.new("RGBA", (pw + 60 * SS, ph + 60 * SS), (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rectangle([30 * SS, 38 * SS, pw + 30 * SS, ph + 38 * SS], fill=(0, 0, 0, 140))
    rotated_paste(img, shadow.filter(ImageFilter.GaussianBlur(14 * SS)), (w * 0.51, h * 0.5), -4)
    rotated_paste(img, printed, (w * 0.5, h * 0.48), -4)
    d = ImageDraw.Draw(img, "RGBA")
    # the thumb holding it at the bottom edge
    d.ellipse([w * 0.44, h * 0.8, w * 0.6, h * 1.08], fill=(226, 180, 150))
    d.ellipse([w * 0.47, h * 0.82, w * 0.57, h * 0.92], fill=(240, 206, 186))
    return finish(phone_look(img, seed, vignette=0.4), size)


def window_inside(size=(720, 960), seed="inside"):
    """The upstairs window seen from inside the room: the chair, the blanket, the lake at dusk."""
    w, h = size[0] * SS, size[1] * SS
    rnd = random.Random(seed)
    img = vertical_gradient((w, h), (62, 54, 66), (40, 34, 44)).convert("RGB")
    d = ImageDraw.Draw(img, "RGBA")
    for i in range(16):  # the wallpaper stripes
        x = i * w / 16
        d.line([(x, 0), (x, h)], fill=(74, 64, 78), width=6 * SS)
    # the view through the window: dusk over the lake, the dock, the boathouse light
    x0, y0, x1, y1 = w * 0.18, h * 0.12, w * 0.82, h * 0.6
    view = vertical_gradient((int(x1 - x0), int(y1 - y0)), (44, 52, 104), (220, 140, 130)).convert("RGB")
    vd = ImageDraw.Draw(view, "RGBA")
    vw, vh = view.size
    vd.rectangle([0, vh * 0.62, vw, vh], fill=(40, 46, 90))
    pines(vd, vw, vh * 0.62, vh * 0.2, (24, 26, 46), seed, 14)
    vd.polygon([(vw * 0.2, vh * 0.66), (vw * 0.3, vh * 0.66), (vw * 0.42, vh), (vw * 0.22, vh)], fill=(30, 26, 36))
    vd.rectangle([vw * 0.72, vh * 0.5, vw * 0.9, vh * 0.64], fill=(34, 28, 40))
    vd.rectangle([vw * 0.79, vh * 0.55, vw * 0.83, vh * 0.59], fill=(255, 214, 120))
    for _ in range(24):
        sx, sy = rnd.uniform(0, vw), rnd.uniform(0, vh * 0.35)
        vd.ellipse([sx - SS, sy - SS, sx + SS, sy + SS], fill=(255, 250, 230, 200))
    img.paste(view, (int(x0), int(y0)))
    img = glow(img, x0 + vw * 0.81, y0 + vh * 0.57, w * 0.05, (255, 214, 120), 140)
    d = ImageDraw.Draw(img, "RGBA")
    frame = (214, 206, 192)
    d.rectangle([x0, y0, x1, y1], outline=frame, width=12 * SS)
    d.line([((x0 + x1) / 2, y0), ((x0 + x1) / 2, y1)], fill=frame, width=8 * SS)
    d.line([(x0, (y0 + y1) / 2), (x1, (y0 + y1) / 2)], fill=frame, width=8 * SS)
    d.rectangle([x0 - w * 0.04, y1, x1 + w * 0.04, y1 + h * 0.03], fill=(190, 180, 166))  # the sill
    # a curtain drawn back on the left, a candle stub on the sill
    d.polygon([(x0 - w * 0.1, y0 - h * 0.04), (x0 + w * 0.08, y0 - h * 0.04), (x0 - w * 0.02, y1 + h * 0.1),
               (x0 - w * 0.14, y1 + h * 0.1)], fill=(150, 70, 70))
    for k in range(4):
        xx = x0 - w * 0.08 + k * w * 0.035
        d.line([(xx, y0 - h * 0.04), (xx - w * 0.04, y1 + h * 0.1)], fill=(120, 52, 56), width=3 * SS)
    d.rectangle([x1 - w * 0.14, y1 - h * 0.05, x1 - w * 0.1, y1], fill=(240, 232, 210))
    d.ellipse([x1 - w * 0.128, y1 - h * 0.075, x1 - w * 0.112, y1 - h * 0.05], fill=(255, 200, 90))
    img = glow(img, x1 - w * 0.12, y1 - h * 0.06, w * 0.12, (255, 190, 100), 150)
    d = ImageDraw.Draw(img, "RGBA")
    # the floor and the armchair with a folded blanket: someone sits here
    d.rectangle([0, h * 0.8, w, h], fill=(70, 52, 42))
    d.rounded_rectangle([w * 0.06, h * 0.62, w * 0.5, h * 0.98], radius=30 * SS, fill=(96, 84, 70))
    d.rounded_rectangle([w * 0.02, h * 0.7, w * 0.14, h * 0.98], radius=20 * SS, fill=(110, 96, 80))
    d.rounded_rectangle([w * 0.42, h * 0.7, w * 0.54, h * 0.98], radius=20 * SS, fill=(110, 96, 80))
    d.rounded_rectangle([w * 0.14, h * 0.76, w * 0.42, h * 0.86], radius=14 * SS, fill=(120, 150, 140))
    for k in range(4):
        yy = h * (0.77 + 0.022 * k)
        d.line([(w * 0.15, yy), (w * 0.41, yy)], fill=(96, 124, 116), width=2 * SS)
    return finish(phone_look(img, seed, vignette=0.45), size, blur=0.3)


def ada_letter(size=(800, 960), seed="letter"):
    """Ada's letter, unfolded in the lantern light on the boathouse floor."""
    w, h = size[0] * SS, size[1] * SS
    rnd = random.Random(seed)
    img = Image.new("RGB", (w, h), (0, 0, 0))
    d = ImageDraw.Draw(img, "RGBA")
    planks(d, [0, 0, w, h], (60, 44, 36), (40, 28, 24), 8, vertical=True, rnd=rnd)
    # the envelope underneath
    env = Image.new("RGB", (int(w * 0.6), int(h * 0.3)), (214, 198, 166))
    ed = ImageDraw.Draw(env)
    ew, eh = env.size
    ed.polygon([(0, 0), (ew / 2, eh * 0.6), (ew, 0)], fill=(196, 178, 146))
    ed.ellipse([ew / 2 - 26 * SS, eh * 0.5, ew / 2 + 26 * SS, eh * 0.5 + 52 * SS], fill=(150, 40, 44))
    rotated_paste(img, env, (w * 0.7, h * 0.82), -20)
    # the letter: two folds, the handwriting, a pressed flower, the signature
    lw, lh = int(w * 0.66), int(h * 0.78)
    sheet = Image.new("RGB", (lw, lh), (244, 234, 210))
    sd = ImageDraw.Draw(sheet, "RGBA")
    for k in (1, 2):
        sd.line([(0, lh * k / 3), (lw, lh * k / 3)], fill=(210, 194, 164), width=3 * SS)
    scribble(sd, lw * 0.1, lh * 0.1, lw * 0.8, 17, (38, 44, 96, 235), rnd, line_h=20)
    # the signature: one looping stroke
    sig = [(lw * (0.56 + 0.28 * t / 60) + math.sin(t / 4.0) * 9 * SS,
            lh * 0.88 - math.cos(t / 4.0) * 14 * SS * (1 - t / 90)) for t in range(61)]
    sd.line(sig, fill=(38, 44, 96), width=3 * SS, joint="curve")
    stem = (lw * 0.16, lh * 0.92)
    sd.line([stem, (lw * 0.22, lh * 0.8)], fill=(110, 120, 70), width=3 * SS)
    for a in range(5):
        ang = math.radians(a * 72)
        fx, fy = lw * 0.22 + math.cos(ang) * 14 * SS, lh * 0.8 + math.sin(ang) * 14 * SS
        sd.ellipse([fx - 10 * SS, fy - 10 * SS, fx + 10 * SS, fy + 10 * SS], fill=(170, 120, 170, 220))
    sd.ellipse([lw * 0.22 - 6 * SS, lh * 0.8 - 6 * SS, lw * 0.22 + 6 * SS, lh * 0.8 + 6 * SS], fill=(230, 190, 80))
    age = Image.new("RGBA", sheet.size, (160, 120, 60, 0))
    ImageDraw.Draw(age).rectangle([0, 0, lw - 1, lh - 1], outline=(160, 120, 60, 110), width=14 * SS)
    sheet = over(sheet, age.filter(ImageFilter.GaussianBlur(8 * SS)))
    shadow = Image.new("RGBA", (lw + 60 * SS, lh + 60 * SS), (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rectangle([30 * SS, 38 * SS, lw + 30 * SS, lh + 38 * SS], fill=(0, 0, 0, 150))
    rotated_paste(img, shadow.filter(ImageFilter.GaussianBlur(14 * SS)), (w * 0.47, h * 0.47), 3)
    rotated_paste(img, sheet, (w * 0.46, h * 0.45), 3)
    # the lantern's warm light from the top right, dark at the far corner
    warm = Image.new("RGBA", img.size, (255, 170, 70, 0))
    ImageDraw.Draw(warm).ellipse([w * 0.2, -h * 0.3, w * 1.3, h * 0.7], fill=(255, 170, 70, 70))
    img = over(img, warm.filter(ImageFilter.GaussianBlur(60 * SS)))
    return finish(phone_look(img, seed, vignette=0.55), size)


def lake_lights(size=(960, 640), seed="lights"):
    """The last night: lanterns floating on the lake, the crew on the dock, the house lit behind."""
    w, h = size[0] * SS, size[1] * SS
    img = sky(size, (10, 14, 40), (48, 40, 96)).convert("RGB")
    d = ImageDraw.Draw(img, "RGBA")
    stars(d, w, h * 0.45, 160, seed)
    shore = h * 0.5
    pines(d, w, shore, h * 0.22, (12, 18, 32), seed)
    house(d, w * 0.7, shore - 2, w * 0.12, (58, 52, 70), (36, 30, 44), (255, 214, 120), True)
    d.rectangle([0, shore, w, h], fill=(16, 22, 54))
    for i in range(36):
        y = shore + (h - shore) * i / 36
        d.line([(0, y), (w, y)], fill=(80, 90, 160, int(34 * (1 - i / 36))), width=SS)
    rnd = random.Random(seed)
    lights = Image.new("RGBA", img.size, (255, 190, 90, 0))
    ld = ImageDraw.Draw(lights, "RGBA")
    spots = []
    for _ in range(30):  # far lanterns small near the shore, near ones bigger and lower
        t = rnd.random() ** 1.4
        y = shore + (h * 0.9 - shore) * t + rnd.uniform(-4, 4) * SS
        x = rnd.uniform(0.02, 0.98) * w
        spots.append((x, y, (5 + 18 * t) * SS))
    for x, y, r in sorted(spots, key=lambda p: p[1]):
        ld.ellipse([x - r * 2.4, y - r * 2.4, x + r * 2.4, y + r * 2.4], fill=(255, 170, 70, 60))
        for k in range(6):  # the reflection, broken by the ripples
            yy = y + r * (1.2 + k * 0.9)
            half = r * (1.2 - k * 0.15)
            ld.line([(x - half, yy), (x + half, yy)], fill=(255, 190, 100, 110 - k * 16), width=max(1, int(r * 0.3)))
    img = over(img, lights.filter(ImageFilter.GaussianBlur(4 * SS)))
    d = ImageDraw.Draw(img, "RGBA")
    for x, y, r in sorted(spots, key=lambda p: p[1]):
        d.rounded_rectangle([x - r * 0.7, y - r, x + r * 0.7, y + r * 0.5], radius=r * 0.3, fill=(255, 214, 140))
        d.rectangle([x - r * 0.9, y + r * 0.4, x + r * 0.9, y + r * 0.7], fill=(90, 60, 40))
    # the dock in the foreground, five figures in silhouette at its end
    d.polygon([(0, h * 0.8), (w * 0.5, h * 0.74), (w * 0.52, h * 0.8), (0, h)], fill=(26, 20, 22))
    for k in range(5):
        x = w * (0.16 + 0.065 * k)
        base = h * (0.82 - 0.012 * k)
        tall = h * (0.13 + (0.015 if k in (1, 3) else 0))
        d.rounded_rectangle([x - w * 0.018, base - tall * 0.7, x + w * 0.018, base], radius=10 * SS, fill=(18, 14, 18))
        d.ellipse([x - w * 0.013, base - tall, x + w * 0.013, base - tall * 0.7], fill=(18, 14, 18))
    return finish(phone_look(img, seed, vignette=0.4, grain=8), size)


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
        "warm_mug": warm_mug(),
        "frost_footprints": frost_footprints(),
        "ada_postcard": ada_postcard(),
        "attic_letters": attic_letters(),
        "crew_summer": crew_summer(),
        "window_inside": window_inside(),
        "ada_letter": ada_letter(),
        "lake_lights": lake_lights(),
    }
    for name, img in photos.items():
        save(img, os.path.join(out, "photos", name + ".png"))

    # Maya's portrait after the lake: the same face on a night-blue ground.
    maya = next(e for e in CAST if e[0] == "maya")
    night = (maya[0], maya[1], (96, 120, 220), (40, 52, 140)) + tuple(maya[4:])
    save(portrait(night, 128), os.path.join(out, "portraits", "maya_lake_small.png"))
    save(portrait(night, 512), os.path.join(out, "portraits", "maya_lake_large.png"))
    # Maya worried: brows up, a small mouth, on a greyer, colder rose.
    worried = (maya[0], maya[1], (226, 150, 160), (150, 96, 140)) + tuple(maya[4:])
    save(portrait(worried, 128, mood="worried"), os.path.join(out, "portraits", "maya_worried_small.png"))
    save(portrait(worried, 512, mood="worried"), os.path.join(out, "portraits", "maya_worried_large.png"))


if __name__ == "__main__":
    main()
