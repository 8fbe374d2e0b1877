#!/usr/bin/python3
"""Draws the house ads into content/sprites/ads/: our own promotion of the studio's other stories
and of this game, shown by the local ad service.

    house_rewarded.png      the rewarded video's picture (portrait): this game's next chapters
    house_interstitial.png  the interstitial's picture (portrait): a sibling story
    house_banner.png        the banner strip shown under the interlude

The countdown, the close button and the reward line are drawn by the game over the picture.
Deterministic; uses the shapes of draw_art.py.

    /usr/bin/python3 tools/art/draw_house_ads.py [--out content/sprites]
"""

import argparse
import math
import os
import random

from PIL import Image, ImageDraw, ImageFont

from draw_art import SS, FONT_BOLD, gradient, save

FONT_REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def phone(d, box, screen_colour, bubbles, rnd):
    x0, y0, x1, y1 = box
    d.rounded_rectangle(box, radius=(x1 - x0) // 7, fill=(20, 20, 34, 255))
    inset = (x1 - x0) // 16
    sx0, sy0, sx1, sy1 = x0 + inset, y0 + inset * 2, x1 - inset, y1 - inset * 2
    d.rounded_rectangle([sx0, sy0, sx1, sy1], radius=(x1 - x0) // 12, fill=screen_colour)
    y = sy0 + inset
    for i, colour in enumerate(bubbles):
        w = rnd.uniform(0.45, 0.7) * (sx1 - sx0)
        h = (sy1 - sy0) * 0.09
        left = i % 2 == 0
        bx0 = sx0 + inset if left else sx1 - inset - w
        d.rounded_rectangle([bx0, y, bx0 + w, y + h], radius=h / 2.4, fill=colour)
        y += h * 1.45
        if y > sy1 - h * 1.5:
            break


def text_centered(d, y, text, font, fill, width):
    tw = d.textlength(text, font=font)
    d.text(((width - tw) / 2, y), text, font=font, fill=fill)


def portrait_ad(size, c1, c2, title, line, bubbles, seed, moon=False):
    w, h = size
    rnd = random.Random(seed)
    bg = gradient((w, h), c1, c2, angle_deg=160).convert("RGBA")
    layer = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    for _ in range(60):  # a sky of small lights
        x, y, r = rnd.uniform(0, w * SS), rnd.uniform(0, h * SS * 0.45), rnd.uniform(2, 6) * SS / 2
        d.ellipse([x - r, y - r, x + r, y + r], fill=(255, 255, 255, rnd.randint(60, 160)))
    if moon:
        cx, cy, r = w * SS * 0.8, h * SS * 0.25, w * SS * 0.07
        d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(255, 244, 214, 235))
        d.ellipse([cx - r * 0.55, cy - r * 1.1, cx + r * 1.45, cy + r * 0.9], fill=(0, 0, 0, 0))
    pw = w * SS * 0.46
    phone(d, [w * SS / 2 - pw / 2, h * SS * 0.30, w * SS / 2 + pw / 2, h * SS * 0.30 + pw * 1.9],
          (246, 246, 252, 255), bubbles, rnd)
    layer = layer.resize((w, h), Image.LANCZOS)
    img = Image.alpha_composite(bg, layer)
    d = ImageDraw.Draw(img)
    title_font = ImageFont.truetype(FONT_BOLD, int(w * 0.085))
    line_font = ImageFont.truetype(FONT_REGULAR, int(w * 0.042))
    text_centered(d, h * 0.09, title, title_font, (255, 255, 255, 255), w)
    text_centered(d, h * 0.09 + w * 0.11, line, line_font, (255, 255, 255, 220), w)
    return img.convert("RGB")


def banner(size, c1, c2, title, line):
    w, h = size
    img = gradient((w, h), c1, c2, angle_deg=90).convert("RGBA")
    d = ImageDraw.Draw(img)
    r = h * 0.32
    for i in range(3):
        cx = h * 0.55 + i * r * 0.9
        d.ellipse([cx - r / 2, h / 2 - r / 2, cx + r / 2, h / 2 + r / 2], fill=(255, 255, 255, 90 + 50 * i))
    d.text((h * 1.6, h * 0.16), title, font=ImageFont.truetype(FONT_BOLD, int(h * 0.34)), fill=(255, 255, 255, 255))
    d.text((h * 1.6, h * 0.58), line, font=ImageFont.truetype(FONT_REGULAR, int(h * 0.22)), fill=(255, 255, 255, 225))
    return img.convert("RGB")


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "content", "sprites"))
    out = os.path.join(os.path.normpath(ap.parse_args().out), "ads")
    lilac = (192, 132, 252)
    indigo = (79, 70, 229)
    save(portrait_ad((540, 960), indigo, (30, 27, 75), "Zodirid", "New chapters every night",
                     [(255, 255, 255, 255), (79, 109, 245, 255), (255, 255, 255, 255), (241, 236, 255, 255),
                      (79, 109, 245, 255)], 7, moon=True),
         os.path.join(out, "house_rewarded.png"))
    save(portrait_ad((540, 960), (251, 146, 60), (190, 24, 93), "Harbour Lights", "A new story by our studio",
                     [(255, 255, 255, 255), (251, 146, 60, 255), (255, 255, 255, 255), (253, 230, 138, 255)], 11),
         os.path.join(out, "house_interstitial.png"))
    save(banner((960, 120), lilac, indigo, "Harbour Lights", "Free to read, one night at a time"),
         os.path.join(out, "house_banner.png"))
    # The same creatives in French (NAME_fr): the game shows them in a French run.
    save(portrait_ad((540, 960), indigo, (30, 27, 75), "Zodirid", "De nouveaux chapitres chaque nuit",
                     [(255, 255, 255, 255), (79, 109, 245, 255), (255, 255, 255, 255), (241, 236, 255, 255),
                      (79, 109, 245, 255)], 7, moon=True),
         os.path.join(out, "house_rewarded_fr.png"))
    save(portrait_ad((540, 960), (251, 146, 60), (190, 24, 93), "Harbour Lights", "Une nouvelle histoire du studio",
                     [(255, 255, 255, 255), (251, 146, 60, 255), (255, 255, 255, 255), (253, 230, 138, 255)], 11),
         os.path.join(out, "house_interstitial_fr.png"))
    save(banner((960, 120), lilac, indigo, "Harbour Lights", "Gratuite, une nuit après l'autre"),
         os.path.join(out, "house_banner_fr.png"))
    print("house ads written to", out)


if __name__ == "__main__":
    main()
