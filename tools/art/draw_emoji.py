#!/usr/bin/python3
"""Renders the inline emoji sprites of the story into content/sprites/emoji/.

Story texts show an emoji as a rich-text sprite tag, "<sprite name=emoji/NAME>". Each sprite is the
glyph of the system's colour-emoji font (fonts-noto-color-emoji), cropped to its ink. Add a row to
EMOJI and run it again; the output is deterministic.

    /usr/bin/python3 tools/art/draw_emoji.py [--out content/sprites/emoji]
"""
import argparse
import os

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
STRIKE = 109  # the font's only bitmap size

EMOJI = {
    "eye_roll": "\U0001F644",
    "cold": "\U0001F976",
    "wave": "\U0001F30A",
    "car": "\U0001F697",
    "heart_eyes": "\U0001F60D",
    "scream": "\U0001F631",
    "camera": "\U0001F4F7",
    "house": "\U0001F3E1",
    "thumbs_up": "\U0001F44D",
    "sweat_smile": "\U0001F605",
}


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "content", "sprites", "emoji"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    font = ImageFont.truetype(FONT, STRIKE)
    for name, text in sorted(EMOJI.items()):
        image = Image.new("RGBA", (STRIKE * 2, STRIKE * 2), (0, 0, 0, 0))
        ImageDraw.Draw(image).text((STRIKE // 4, STRIKE // 4), text, font=font, embedded_color=True)
        box = image.getbbox()
        if box is None:
            raise SystemExit(f"the emoji font has no glyph for {name}")
        image.crop(box).save(os.path.join(args.out, name + ".png"), optimize=True)


if __name__ == "__main__":
    main()
