#!/usr/bin/python3
"""Makes the imaging test fixtures in this folder with Pillow.

Run: /usr/bin/python3 tests/data/imaging/make_fixtures.py
"""
import os

from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))

# 3 x 2 RGBA with distinct pixels and alpha: row y, column x.
rgba = Image.new("RGBA", (3, 2))
pixels = [
    (255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0),
    (10, 20, 30, 40), (200, 150, 100, 255), (1, 2, 3, 4),
]
rgba.putdata(pixels)
rgba.save(os.path.join(here, "rgba_3x2.png"))

# The same colours without alpha as a 24-bit BMP.
rgba.convert("RGB").save(os.path.join(here, "rgb_3x2.bmp"))

# Three 4 x 4 frames, solid red, green and blue.
frames = [Image.new("RGB", (4, 4), c) for c in ((255, 0, 0), (0, 255, 0), (0, 0, 255))]
frames[0].save(os.path.join(here, "frames_3.gif"), save_all=True, append_images=frames[1:],
               optimize=False, disposal=1, duration=100, loop=0)

# Not an image at all.
with open(os.path.join(here, "not_an_image.png"), "wb") as f:
    f.write(b"this is plain text, not a picture\n")
