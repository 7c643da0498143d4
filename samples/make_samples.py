#!/usr/bin/python3
"""Draws the sample images of the quick start (run: /usr/bin/python3 make_samples.py).

- logo.png: 256x256 RGBA, a shaded disc on a transparent background.
- photo.jpg: 320x200, an opaque landscape of gradients.
"""
import math
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))


def logo(side=256):
    img = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    px = img.load()
    c = (side - 1) / 2.0
    radius = side * 0.45
    for y in range(side):
        for x in range(side):
            d = math.hypot(x - c, y - c)
            if d > radius + 1:
                continue
            # Soft one-pixel edge, light from the top left.
            a = int(255 * max(0.0, min(1.0, radius + 1 - d)))
            shade = 1.0 - 0.5 * ((x + y) / (2.0 * side))
            px[x, y] = (int(40 * shade), int(120 * shade + 60), int(255 * shade), a)
    draw = ImageDraw.Draw(img)
    draw.rectangle([side * 0.3, side * 0.45, side * 0.7, side * 0.55], fill=(255, 255, 255, 230))
    draw.rectangle([side * 0.45, side * 0.3, side * 0.55, side * 0.7], fill=(255, 255, 255, 230))
    return img


def photo(width=320, height=200):
    img = Image.new("RGB", (width, height))
    px = img.load()
    horizon = height * 0.6
    for y in range(height):
        for x in range(width):
            if y < horizon:
                t = y / horizon
                px[x, y] = (int(90 + 100 * t), int(150 + 70 * t), 255)
            else:
                t = (y - horizon) / (height - horizon)
                px[x, y] = (int(60 - 30 * t), int(140 - 60 * t + 20 * math.sin(x / 9.0)), int(50 - 20 * t))
    ImageDraw.Draw(img).ellipse([230, 25, 280, 75], fill=(255, 230, 120))
    return img


def main():
    logo().save(os.path.join(HERE, "logo.png"))
    photo().save(os.path.join(HERE, "photo.jpg"), quality=90)


if __name__ == "__main__":
    main()
