#!/usr/bin/python3
"""Draws every image of the conversation screen into content/sprites/ (the sprite library's folder).

Portraits (round, small and full size) for the starter cast, the player and the Zodirid,
one thread background per conversant, the bubble sprites (9-sliced by the game: each has a
NAME.slice file "left bottom right top" with its border in pixels), badges and icons, and the
inline currency sprite "gold_kisses" (top level, so rich text finds it by that name).

Everything is drawn from shapes at 4x and scaled down, so edges are smooth. Run it again
after changing the cast table; the output is deterministic.

    /usr/bin/python3 tools/art/draw_art.py [--out content/sprites]
"""

import argparse
import math
import os
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SS = 4  # supersampling factor

FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# id, display initials, two gradient colours, skin tone, hair colour, hair style, pattern of the thread
CAST = [
    ("maya", "M", (255, 138, 128), (255, 94, 150), (247, 210, 180), (92, 52, 38), "long", "hearts"),
    ("leo", "L", (96, 165, 250), (59, 100, 220), (232, 188, 150), (40, 33, 30), "short", "waves"),
    ("sam", "S", (52, 211, 153), (16, 150, 130), (198, 142, 105), (28, 24, 22), "curly", "dots"),
    ("nora", "N", (251, 191, 36), (245, 128, 40), (250, 220, 196), (200, 110, 50), "bun", "stars"),
    ("friends", "F", (167, 139, 250), (110, 90, 230), None, None, "group", "confetti"),
    ("player", "P", (148, 163, 184), (90, 105, 130), (236, 200, 170), (70, 50, 40), "short", "dots"),
    ("zodirid", "Z", (192, 132, 252), (79, 70, 229), None, None, "bot", "circuit"),
    # Ada's son: older, grey hair and a short beard, on the slate blue of the lake before dawn.
    ("tomas", "T", (120, 150, 170), (46, 66, 92), (226, 186, 156), (176, 174, 170), "older", "lanterns"),
    # the second group chat: Nora, Sam and Leo without Maya.
    ("notmaya", "N", (94, 200, 200), (40, 110, 150), None, None, "group_crew", "moons"),
]


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def gradient(size, c1, c2, angle_deg=135):
    """A linear gradient image, RGBA, drawn small and scaled up (gradients scale smoothly)."""
    w, h = size
    n = 64
    img = Image.new("RGBA", (n, n))
    px = img.load()
    a = math.radians(angle_deg)
    dx, dy = math.cos(a), math.sin(a)
    proj = [x * dx + y * dy for x in (0, n) for y in (0, n)]
    lo, hi = min(proj), max(proj)
    for y in range(n):
        for x in range(n):
            t = ((x * dx + y * dy) - lo) / (hi - lo)
            px[x, y] = lerp(c1, c2, t) + (255,)
    return img.resize((w, h), Image.BICUBIC)


def vertical_gradient(size, top, bottom):
    w, h = size
    img = Image.new("RGBA", size)
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w, y)], fill=lerp(top, bottom, y / max(1, h - 1)) + (255,))
    return img


def disc_mask(n):
    m = Image.new("L", (n * SS, n * SS), 0)
    ImageDraw.Draw(m).ellipse([0, 0, n * SS - 1, n * SS - 1], fill=255)
    return m


def draw_person(d, n, skin, hair, style, shift=(0, 0), scale=1.0, shirt=(255, 255, 255, 235), mood="smile"):
    """A stylised bust: shoulders, neck, head and hair, on a canvas of n*SS pixels."""
    s = n * SS * scale
    ox = n * SS / 2 + shift[0] * SS * n
    oy = n * SS / 2 + shift[1] * SS * n

    def box(cx, cy, rx, ry):
        return [ox + (cx - rx) * s, oy + (cy - ry) * s, ox + (cx + rx) * s, oy + (cy + ry) * s]

    hair_c = hair + (255,)
    skin_c = skin + (255,)
    if style == "long":  # hair behind the shoulders
        d.rounded_rectangle(box(0, 0.02, 0.25, 0.3), radius=int(0.2 * s), fill=hair_c)
    # shoulders
    d.ellipse(box(0, 0.56, 0.42, 0.3), fill=shirt)
    # neck
    d.rounded_rectangle(box(0, 0.2, 0.075, 0.11), radius=int(0.04 * s), fill=skin_c)
    # head
    d.ellipse(box(0, -0.06, 0.19, 0.22), fill=skin_c)
    if style == "long":
        d.chord(box(0, -0.1, 0.215, 0.22), 180, 360, fill=hair_c)
        d.pieslice(box(-0.05, -0.14, 0.2, 0.14), 150, 330, fill=hair_c)
    elif style == "short":
        d.chord(box(0, -0.12, 0.205, 0.18), 170, 370, fill=hair_c)
        d.ellipse(box(0.07, -0.2, 0.12, 0.07), fill=hair_c)
    elif style == "curly":
        for i in range(9):
            a = math.radians(180 + i * 22.5)
            d.ellipse(box(0.17 * math.cos(a), -0.1 + 0.16 * math.sin(a), 0.075, 0.075), fill=hair_c)
        d.chord(box(0, -0.12, 0.2, 0.15), 180, 360, fill=hair_c)
    elif style == "bun":
        d.ellipse(box(0, -0.33, 0.1, 0.09), fill=hair_c)
        d.chord(box(0, -0.1, 0.205, 0.2), 180, 360, fill=hair_c)
    elif style == "older":
        # short grey hair, grey temples, a trimmed beard along the jaw
        d.chord(box(0, -0.13, 0.205, 0.17), 180, 360, fill=hair_c)
        d.ellipse(box(-0.185, -0.08, 0.03, 0.07), fill=hair_c)
        d.ellipse(box(0.185, -0.08, 0.03, 0.07), fill=hair_c)
        d.chord(box(0, -0.06, 0.19, 0.22), 38, 142, fill=hair_c)
    lw = max(1, int(0.018 * s))
    eye = (60, 45, 40, 255)
    if style == "older":
        # soft brows, a little raised: kind rather than stern
        brow = lerp(hair, (40, 40, 40), 0.35) + (255,)
        d.arc(box(-0.07, -0.08, 0.04, 0.02), 200, 340, fill=brow, width=lw * 2)
        d.arc(box(0.07, -0.08, 0.04, 0.02), 200, 340, fill=brow, width=lw * 2)
        d.ellipse(box(-0.07, -0.04, 0.022, 0.026), fill=eye)
        d.ellipse(box(0.07, -0.04, 0.022, 0.026), fill=eye)
        d.arc(box(0, 0.045, 0.05, 0.035), 20, 160, fill=(150, 80, 75, 255), width=lw)
        return
    if mood == "worried":
        # brows raised towards the middle, eyes wide, a small uneven mouth
        brow = hair_c
        d.line([ox - 0.11 * s, oy - 0.085 * s, ox - 0.035 * s, oy - 0.115 * s], fill=brow, width=lw * 2)
        d.line([ox + 0.035 * s, oy - 0.115 * s, ox + 0.11 * s, oy - 0.085 * s], fill=brow, width=lw * 2)
        d.ellipse(box(-0.07, -0.04, 0.026, 0.032), fill=eye)
        d.ellipse(box(0.07, -0.04, 0.026, 0.032), fill=eye)
        d.arc(box(0, 0.085, 0.05, 0.03), 200, 340, fill=(170, 80, 80, 255), width=lw)
        return
    # eyes and smile, kept minimal
    d.ellipse(box(-0.07, -0.04, 0.022, 0.026), fill=eye)
    d.ellipse(box(0.07, -0.04, 0.022, 0.026), fill=eye)
    d.arc(box(0, 0.02, 0.07, 0.055), 20, 160, fill=(170, 80, 80, 255), width=max(1, int(0.018 * s)))


def draw_bot(d, n):
    s = n * SS
    c = s / 2

    def b(x0, y0, x1, y1):
        return [c + x0 * s, c + y0 * s, c + x1 * s, c + y1 * s]

    white = (255, 255, 255, 240)
    # antenna
    d.line([c, c - 0.3 * s, c, c - 0.2 * s], fill=white, width=int(0.03 * s))
    d.ellipse(b(-0.045, -0.36, 0.045, -0.27), fill=(255, 214, 102, 255))
    # head
    d.rounded_rectangle(b(-0.28, -0.2, 0.28, 0.2), radius=int(0.12 * s), fill=white)
    # visor
    d.rounded_rectangle(b(-0.21, -0.11, 0.21, 0.08), radius=int(0.09 * s), fill=(49, 46, 129, 255))
    # eyes
    glow = (125, 211, 252, 255)
    d.ellipse(b(-0.13, -0.06, -0.05, 0.03), fill=glow)
    d.ellipse(b(0.05, -0.06, 0.13, 0.03), fill=glow)
    # ears
    d.rounded_rectangle(b(-0.33, -0.07, -0.27, 0.07), radius=int(0.02 * s), fill=white)
    d.rounded_rectangle(b(0.27, -0.07, 0.33, 0.07), radius=int(0.02 * s), fill=white)
    # smile
    d.arc(b(-0.08, 0.06, 0.08, 0.16), 20, 160, fill=(79, 70, 229, 255), width=int(0.025 * s))
    # body hint
    d.chord(b(-0.3, 0.26, 0.3, 0.7), 180, 360, fill=white)


def portrait(entry, n, mood="smile"):
    pid, initials, c1, c2, skin, hair, style, _ = entry
    big = gradient((n * SS, n * SS), c1, c2)
    d = ImageDraw.Draw(big)
    # soft highlight in the top-left
    hl = Image.new("RGBA", big.size, (0, 0, 0, 0))
    ImageDraw.Draw(hl).ellipse([-0.3 * n * SS, -0.3 * n * SS, 0.7 * n * SS, 0.7 * n * SS], fill=(255, 255, 255, 50))
    hl = hl.filter(ImageFilter.GaussianBlur(n * SS / 10))
    big = Image.alpha_composite(big, hl)
    d = ImageDraw.Draw(big)
    if style == "bot":
        draw_bot(d, n)
    elif style == "group":
        draw_person(d, n, (240, 200, 170), (60, 40, 30), "short", shift=(-0.2, 0.08), scale=0.7, shirt=(59, 100, 220, 255))
        draw_person(d, n, (205, 150, 110), (30, 25, 20), "curly", shift=(0.2, 0.08), scale=0.7, shirt=(16, 150, 130, 255))
        draw_person(d, n, (250, 220, 196), (190, 100, 45), "long", shift=(0, 0.12), scale=0.8, shirt=(245, 128, 40, 255))
    elif style == "group_crew":
        # Leo and Sam behind, Nora (who made the group) in front; nobody in Maya's pink
        draw_person(d, n, (232, 188, 150), (40, 33, 30), "short", shift=(-0.2, 0.08), scale=0.7, shirt=(59, 100, 220, 255))
        draw_person(d, n, (198, 142, 105), (28, 24, 22), "curly", shift=(0.2, 0.08), scale=0.7, shirt=(16, 150, 130, 255))
        draw_person(d, n, (250, 220, 196), (200, 110, 50), "bun", shift=(0, 0.14), scale=0.76, shirt=(245, 128, 40, 255))
    else:
        # a shirt in a deeper shade of the disc, so the portrait reads on white too
        draw_person(d, n, skin, hair, style, shirt=lerp(c2, (25, 25, 45), 0.45) + (255,), mood=mood)
    out = Image.new("RGBA", big.size, (0, 0, 0, 0))
    out.paste(big, (0, 0), disc_mask(n))
    # thin light ring
    ImageDraw.Draw(out).ellipse([SS, SS, n * SS - SS - 1, n * SS - SS - 1], outline=(255, 255, 255, 120), width=max(SS, n * SS // 64))
    return out.resize((n, n), Image.LANCZOS)


def pattern_background(entry, size=(432, 768)):
    pid, _, c1, c2, _, _, _, pattern = entry
    top = lerp((255, 255, 255), c1, 0.16)
    bottom = lerp((255, 255, 255), c2, 0.26)
    bg = vertical_gradient(size, top, bottom)
    layer = Image.new("RGBA", (size[0] * 2, size[1] * 2), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    rnd = random.Random(pid)
    ink = lerp((255, 255, 255), c2, 0.55) + (60,)
    w, h = layer.size
    step = 96
    for gy in range(-1, h // step + 2):
        for gx in range(-1, w // step + 2):
            x = gx * step + (step // 2 if gy % 2 else 0) + rnd.randint(-10, 10)
            y = gy * step + rnd.randint(-10, 10)
            r = rnd.randint(10, 18)
            if pattern == "hearts":
                d.ellipse([x - r, y - r, x, y], fill=ink)
                d.ellipse([x, y - r, x + r, y], fill=ink)
                d.polygon([(x - r, y - r / 2), (x + r, y - r / 2), (x, y + r)], fill=ink)
            elif pattern == "waves":
                for k in range(3):
                    d.arc([x - 2 * r + k * r, y - r, x + k * r, y + r], 200, 340, fill=ink, width=5)
            elif pattern == "dots":
                d.ellipse([x - r / 2, y - r / 2, x + r / 2, y + r / 2], fill=ink)
            elif pattern == "stars":
                pts = []
                for k in range(10):
                    rr = r if k % 2 == 0 else r * 0.45
                    a = math.radians(-90 + k * 36)
                    pts.append((x + rr * math.cos(a), y + rr * math.sin(a)))
                d.polygon(pts, fill=ink)
            elif pattern == "confetti":
                a = rnd.uniform(0, math.pi)
                dx, dy = math.cos(a) * r, math.sin(a) * r
                d.line([x - dx, y - dy, x + dx, y + dy], fill=ink, width=8)
            elif pattern == "lanterns":
                # a small hanging lantern: a handle, a glass body and a base
                d.arc([x - r * 0.5, y - r * 1.5, x + r * 0.5, y - r * 0.6], 180, 360, fill=ink, width=3)
                d.rounded_rectangle([x - r * 0.55, y - r, x + r * 0.55, y + r * 0.7], radius=4, outline=ink, width=4)
                d.ellipse([x - r * 0.22, y - r * 0.4, x + r * 0.22, y + r * 0.2], fill=ink)
                d.rectangle([x - r * 0.7, y + r * 0.7, x + r * 0.7, y + r * 0.95], fill=ink)
            elif pattern == "moons":
                d.ellipse([x - r, y - r, x + r, y + r], fill=ink)
                d.ellipse([x - r * 0.4, y - r * 1.1, x + r * 1.4, y + r * 0.7], fill=(0, 0, 0, 0))
            elif pattern == "circuit":
                d.line([x - r * 2, y, x, y, x + r, y - r], fill=ink, width=4)
                d.ellipse([x + r - 5, y - r - 5, x + r + 5, y - r + 5], outline=ink, width=3)
    layer = layer.resize(size, Image.LANCZOS)
    return Image.alpha_composite(bg, layer).convert("RGB")


def rounded(size, radius, fill, outline=None, width=0, shadow=False):
    w, h = size
    img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    pad = 2 * SS if shadow else 0
    if shadow:
        sh = Image.new("RGBA", img.size, (0, 0, 0, 0))
        ImageDraw.Draw(sh).rounded_rectangle([pad, pad + SS, w * SS - pad, h * SS - pad + SS], radius=radius * SS, fill=(0, 0, 0, 40))
        sh = sh.filter(ImageFilter.GaussianBlur(SS))
        img = Image.alpha_composite(img, sh)
        d = ImageDraw.Draw(img)
    d.rounded_rectangle([pad, pad, w * SS - pad - 1, h * SS - pad - 1], radius=radius * SS, fill=fill,
                        outline=outline, width=width * SS)
    return img.resize((w, h), Image.LANCZOS)


def disc(n, fill, outline=None, width=0):
    img = Image.new("RGBA", (n * SS, n * SS), (0, 0, 0, 0))
    ImageDraw.Draw(img).ellipse([0, 0, n * SS - 1, n * SS - 1], fill=fill, outline=outline, width=width * SS)
    return img.resize((n, n), Image.LANCZOS)


def icon(n, painter):
    img = Image.new("RGBA", (n * SS, n * SS), (0, 0, 0, 0))
    painter(ImageDraw.Draw(img), n * SS)
    return img.resize((n, n), Image.LANCZOS)


def paint_back(d, s):
    w = int(s * 0.12)
    d.line([(s * 0.62, s * 0.2), (s * 0.32, s * 0.5), (s * 0.62, s * 0.8)], fill=(255, 255, 255, 255), width=w, joint="curve")
    for p in [(s * 0.62, s * 0.2), (s * 0.32, s * 0.5), (s * 0.62, s * 0.8)]:
        d.ellipse([p[0] - w / 2, p[1] - w / 2, p[0] + w / 2, p[1] + w / 2], fill=(255, 255, 255, 255))


def paint_down(d, s):
    w = int(s * 0.11)
    pts = [(s * 0.25, s * 0.4), (s * 0.5, s * 0.65), (s * 0.75, s * 0.4)]
    d.line(pts, fill=(255, 255, 255, 255), width=w, joint="curve")
    for p in pts:
        d.ellipse([p[0] - w / 2, p[1] - w / 2, p[0] + w / 2, p[1] + w / 2], fill=(255, 255, 255, 255))


def paint_send(d, s):
    d.polygon([(s * 0.14, s * 0.18), (s * 0.88, s * 0.5), (s * 0.14, s * 0.82), (s * 0.26, s * 0.5)], fill=(255, 255, 255, 255))


def paint_reply(d, s):
    # speech bubble with three dots
    d.rounded_rectangle([s * 0.1, s * 0.16, s * 0.9, s * 0.72], radius=int(s * 0.18), fill=(255, 255, 255, 255))
    d.polygon([(s * 0.26, s * 0.66), (s * 0.46, s * 0.7), (s * 0.2, s * 0.88)], fill=(255, 255, 255, 255))
    for i in range(3):
        cx = s * (0.32 + 0.18 * i)
        d.ellipse([cx - s * 0.05, s * 0.39, cx + s * 0.05, s * 0.49], fill=(0, 0, 0, 0))


def paint_forward(d, s):
    for off in (0.0, 0.3):
        d.polygon([(s * (0.14 + off), s * 0.22), (s * (0.5 + off), s * 0.5), (s * (0.14 + off), s * 0.78)], fill=(255, 255, 255, 255))


def paint_lock(d, s):
    w = int(s * 0.09)
    d.arc([s * 0.3, s * 0.12, s * 0.7, s * 0.56], 180, 360, fill=(255, 255, 255, 255), width=w)
    d.line([(s * 0.3 + w / 2, s * 0.34), (s * 0.3 + w / 2, s * 0.48)], fill=(255, 255, 255, 255), width=w)
    d.line([(s * 0.7 - w / 2, s * 0.34), (s * 0.7 - w / 2, s * 0.48)], fill=(255, 255, 255, 255), width=w)
    d.rounded_rectangle([s * 0.2, s * 0.44, s * 0.8, s * 0.88], radius=int(s * 0.1), fill=(255, 255, 255, 255))
    d.ellipse([s * 0.45, s * 0.58, s * 0.55, s * 0.68], fill=(0, 0, 0, 0))


def paint_speaker(d, s, on):
    white = (255, 255, 255, 255)
    d.polygon([(s * 0.12, s * 0.38), (s * 0.3, s * 0.38), (s * 0.52, s * 0.18), (s * 0.52, s * 0.82), (s * 0.3, s * 0.62), (s * 0.12, s * 0.62)], fill=white)
    w = int(s * 0.07)
    if on:
        d.arc([s * 0.4, s * 0.3, s * 0.72, s * 0.7], -50, 50, fill=white, width=w)
        d.arc([s * 0.36, s * 0.16, s * 0.9, s * 0.84], -50, 50, fill=white, width=w)
    else:
        d.line([(s * 0.62, s * 0.36), (s * 0.88, s * 0.64)], fill=white, width=w)
        d.line([(s * 0.62, s * 0.64), (s * 0.88, s * 0.36)], fill=white, width=w)


def paint_gold_kisses(d, s):
    # a gold coin with a pair of lips embossed
    d.ellipse([0, 0, s - 1, s - 1], fill=(200, 140, 20, 255))
    d.ellipse([s * 0.06, s * 0.06, s * 0.94, s * 0.94], fill=(250, 196, 50, 255))
    d.ellipse([s * 0.14, s * 0.14, s * 0.86, s * 0.86], outline=(222, 160, 30, 255), width=int(s * 0.03))
    lip = (214, 58, 88, 255)
    # upper lip: two bumps
    d.ellipse([s * 0.26, s * 0.36, s * 0.52, s * 0.56], fill=lip)
    d.ellipse([s * 0.48, s * 0.36, s * 0.74, s * 0.56], fill=lip)
    # lower lip
    d.chord([s * 0.24, s * 0.34, s * 0.76, s * 0.72], 0, 180, fill=lip)
    d.line([(s * 0.27, s * 0.53), (s * 0.73, s * 0.53)], fill=(150, 30, 60, 255), width=int(s * 0.025))
    # shine
    d.arc([s * 0.2, s * 0.2, s * 0.8, s * 0.8], 200, 250, fill=(255, 240, 190, 255), width=int(s * 0.04))


def save(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, optimize=True)


# ---- the menus and the reward celebration (left menu, shop, reward feedback) ----

WHITE = (255, 255, 255, 255)


def paint_menu(d, s):
    w = int(s * 0.1)
    for y in (0.3, 0.5, 0.7):
        d.rounded_rectangle([s * 0.2, s * y - w / 2, s * 0.8, s * y + w / 2], radius=w // 2, fill=WHITE)


def paint_close(d, s):
    w = int(s * 0.11)
    d.line([(s * 0.27, s * 0.27), (s * 0.73, s * 0.73)], fill=WHITE, width=w)
    d.line([(s * 0.27, s * 0.73), (s * 0.73, s * 0.27)], fill=WHITE, width=w)


def paint_journal(d, s):
    d.rounded_rectangle([s * 0.22, s * 0.14, s * 0.8, s * 0.86], radius=int(s * 0.06), fill=WHITE)
    d.rectangle([s * 0.3, s * 0.14, s * 0.36, s * 0.86], fill=(0, 0, 0, 0))
    for y in (0.34, 0.46):
        d.line([(s * 0.45, s * y), (s * 0.7, s * y)], fill=(0, 0, 0, 0), width=int(s * 0.05))


def paint_gallery(d, s):
    d.rounded_rectangle([s * 0.12, s * 0.2, s * 0.88, s * 0.8], radius=int(s * 0.08), fill=WHITE)
    d.polygon([(s * 0.2, s * 0.72), (s * 0.42, s * 0.44), (s * 0.58, s * 0.62), (s * 0.66, s * 0.54), (s * 0.8, s * 0.72)], fill=(0, 0, 0, 0))
    d.ellipse([s * 0.6, s * 0.28, s * 0.74, s * 0.42], fill=(0, 0, 0, 0))


def paint_settings(d, s):
    c = s / 2
    for k in range(8):
        a = math.radians(k * 45)
        x, y = c + math.cos(a) * s * 0.3, c + math.sin(a) * s * 0.3
        d.ellipse([x - s * 0.09, y - s * 0.09, x + s * 0.09, y + s * 0.09], fill=WHITE)
    d.ellipse([c - s * 0.3, c - s * 0.3, c + s * 0.3, c + s * 0.3], fill=WHITE)
    d.ellipse([c - s * 0.12, c - s * 0.12, c + s * 0.12, c + s * 0.12], fill=(0, 0, 0, 0))


def paint_cloud(d, s):
    d.ellipse([s * 0.14, s * 0.42, s * 0.46, s * 0.74], fill=WHITE)
    d.ellipse([s * 0.3, s * 0.24, s * 0.7, s * 0.64], fill=WHITE)
    d.ellipse([s * 0.54, s * 0.38, s * 0.86, s * 0.7], fill=WHITE)
    d.rectangle([s * 0.3, s * 0.52, s * 0.7, s * 0.74], fill=WHITE)


def paint_shop(d, s):
    w = int(s * 0.07)
    d.arc([s * 0.34, s * 0.12, s * 0.66, s * 0.44], 180, 360, fill=WHITE, width=w)
    d.line([(s * 0.34 + w / 2, s * 0.28), (s * 0.34 + w / 2, s * 0.36)], fill=WHITE, width=w)
    d.line([(s * 0.66 - w / 2, s * 0.28), (s * 0.66 - w / 2, s * 0.36)], fill=WHITE, width=w)
    d.rounded_rectangle([s * 0.18, s * 0.34, s * 0.82, s * 0.86], radius=int(s * 0.08), fill=WHITE)


def paint_video(d, s):
    d.rounded_rectangle([s * 0.12, s * 0.22, s * 0.88, s * 0.78], radius=int(s * 0.12), fill=WHITE)
    d.polygon([(s * 0.42, s * 0.36), (s * 0.64, s * 0.5), (s * 0.42, s * 0.64)], fill=(0, 0, 0, 0))


def shine(n):
    """Soft golden rays around a bright centre, behind the reward panel."""
    img = Image.new("RGBA", (n * SS, n * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c = n * SS / 2
    for k in range(16):
        a0 = math.radians(k * 22.5 - 5)
        a1 = math.radians(k * 22.5 + 5)
        r = c * 0.8
        d.polygon([(c, c), (c + math.cos(a0) * r, c + math.sin(a0) * r), (c + math.cos(a1) * r, c + math.sin(a1) * r)],
                  fill=(255, 214, 90, 150))
    img = img.filter(ImageFilter.GaussianBlur(3 * SS))
    # The rays fade out towards their tips: no hard edge where the picture ends.
    n4 = 64
    fade = Image.new("L", (n4, n4), 0)
    fp = fade.load()
    for y in range(n4):
        for x in range(n4):
            t = math.hypot(x + 0.5 - n4 / 2, y + 0.5 - n4 / 2) / (n4 / 2 * 0.85)
            fp[x, y] = int(255 * max(0.0, 1.0 - t) ** 0.7)
    fade = fade.resize(img.size, Image.BICUBIC)
    img.putalpha(ImageChops.multiply(img.getchannel("A"), fade))
    glow = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(glow).ellipse([c * 0.45, c * 0.45, c * 1.55, c * 1.55], fill=(255, 236, 160, 200))
    glow = glow.filter(ImageFilter.GaussianBlur(12 * SS))
    img = Image.alpha_composite(img, glow)
    return img.resize((n, n), Image.LANCZOS)


def draw_menu_art(out):
    icons = os.path.join(out, "icons")
    for name, painter in [("menu", paint_menu), ("close", paint_close), ("journal", paint_journal),
                          ("gallery", paint_gallery), ("settings", paint_settings), ("cloud", paint_cloud),
                          ("shop", paint_shop), ("video", paint_video)]:
        save(icon(64, painter), os.path.join(icons, name + ".png"))
    save(shine(256), os.path.join(icons, "shine.png"))


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "content", "sprites"))
    out = os.path.normpath(ap.parse_args().out)

    for entry in CAST:
        pid = entry[0]
        save(portrait(entry, 128), os.path.join(out, "portraits", pid + "_small.png"))
        save(portrait(entry, 512), os.path.join(out, "portraits", pid + "_large.png"))
        save(pattern_background(entry), os.path.join(out, "threads", pid + ".png"))

    # Bubbles: 9-slice sources, each with its border file.
    bubbles = {
        "bubble_left": (rounded((72, 72), 22, (255, 255, 255, 255), shadow=True), 26),
        "bubble_right": (rounded((72, 72), 22, (79, 109, 245, 255), shadow=True), 26),
        "bubble_thought": (rounded((72, 72), 26, (241, 236, 255, 235), outline=(196, 182, 240, 255), width=2), 28),
        "bubble_narration": (rounded((72, 72), 16, (255, 248, 225, 245), outline=(240, 190, 80, 255), width=2), 20),
        "panel": (rounded((48, 48), 14, (255, 255, 255, 255)), 16),
        "panel_shadow": (rounded((56, 56), 16, (255, 255, 255, 255), shadow=True), 20),
        "pill": (rounded((48, 48), 23, (255, 255, 255, 255)), 23),
        "response_normal": (rounded((64, 64), 20, (255, 255, 255, 255), outline=(79, 109, 245, 255), width=2), 22),
        "response_premium": (rounded((64, 64), 20, (255, 250, 232, 255), outline=(232, 170, 30, 255), width=3), 22),
        "response_locked": (rounded((64, 64), 20, (229, 231, 235, 255), outline=(190, 194, 202, 255), width=2), 22),
        "hold_fill": (rounded((64, 64), 20, (255, 255, 255, 255)), 22),
    }
    for name, (img, corner) in bubbles.items():
        save(img, os.path.join(out, "bubbles", name + ".png"))
        with open(os.path.join(out, "bubbles", name + ".slice"), "w") as f:
            f.write("%d %d %d %d\n" % (corner, corner, corner, corner))

    icons = os.path.join(out, "icons")
    save(disc(48, (239, 68, 68, 255), outline=(255, 255, 255, 255), width=3), os.path.join(icons, "badge.png"))
    save(disc(48, (79, 109, 245, 255), outline=(255, 255, 255, 255), width=3), os.path.join(icons, "badge_response.png"))
    save(disc(24, (255, 255, 255, 255)), os.path.join(icons, "dot.png"))
    save(disc(96, (255, 255, 255, 255)), os.path.join(icons, "circle.png"))
    save(icon(64, paint_back), os.path.join(icons, "back.png"))
    save(icon(64, paint_down), os.path.join(icons, "down.png"))
    save(icon(64, paint_send), os.path.join(icons, "send.png"))
    save(icon(64, paint_reply), os.path.join(icons, "reply.png"))
    save(icon(64, paint_forward), os.path.join(icons, "forward.png"))
    save(icon(64, paint_lock), os.path.join(icons, "lock.png"))
    save(icon(64, lambda d, s: paint_speaker(d, s, True)), os.path.join(icons, "sound_on.png"))
    save(icon(64, lambda d, s: paint_speaker(d, s, False)), os.path.join(icons, "sound_off.png"))
    save(icon(64, paint_gold_kisses), os.path.join(out, "gold_kisses.png"))
    # the soft glow behind premium responses
    glow = Image.new("RGBA", (128 * SS, 64 * SS), (0, 0, 0, 0))
    ImageDraw.Draw(glow).rounded_rectangle([12 * SS, 12 * SS, 116 * SS, 52 * SS], radius=20 * SS, fill=(255, 205, 80, 200))
    glow = glow.filter(ImageFilter.GaussianBlur(6 * SS)).resize((128, 64), Image.LANCZOS)
    save(glow, os.path.join(icons, "glow.png"))
    draw_menu_art(out)
    print("art written to", out)


if __name__ == "__main__":
    main()
