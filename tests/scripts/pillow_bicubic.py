#!/usr/bin/python3
"""Reference scaling for the scaler tests: Pillow's bicubic on premultiplied alpha.

usage: pillow_bicubic.py IN.raw WIDTH HEIGHT OUT_WIDTH OUT_HEIGHT OUT.raw [IN.raw ...]
Each group of six arguments is one image. IN.raw and OUT.raw hold straight
RGBA, 8 bits per channel, rows top-down.
"""
import sys

from PIL import Image


def scale(src, w, h, ow, oh, dst):
    with open(src, "rb") as f:
        data = f.read()
    image = Image.frombytes("RGBA", (int(w), int(h)), data)
    bicubic = getattr(Image, "Resampling", Image).BICUBIC
    # RGBa is Pillow's premultiplied mode; converting back un-premultiplies.
    out = image.convert("RGBa").resize((int(ow), int(oh)), bicubic).convert("RGBA")
    with open(dst, "wb") as f:
        f.write(out.tobytes())


def main():
    args = sys.argv[1:]
    if not args or len(args) % 6:
        sys.exit(__doc__)
    for i in range(0, len(args), 6):
        scale(*args[i:i + 6])


if __name__ == "__main__":
    main()
