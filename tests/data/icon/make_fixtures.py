#!/usr/bin/python3
"""Recreates the icon test fixtures in this folder (run: /usr/bin/python3 make_fixtures.py).

Every image is drawn by formula, so the files come out the same on each run.
- gradient.{png,jpg,gif,bmp,tiff}: one 64x48 picture in each input format the
  program decodes (PNG and TIFF with a soft alpha edge, the others opaque).
- square.ico: a 32x32 gradient as a Pillow icon with PNG entries 32x32 and 16x16.
- square_bmp.ico: the same with bitmap entries.
- dupes.ico: hand-assembled PNG-entry icon holding 16x16 red, 16x16 blue,
  32x32 green and 16x16 white, in that order (repeated sizes).
- frames.gif: three 20x10 frames (red, green, blue).
"""
import io
import os
import struct

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def gradient(width, height, alpha=True):
    img = Image.new("RGBA", (width, height))
    px = img.load()
    for y in range(height):
        for x in range(width):
            r = (x * 255) // (width - 1)
            g = (y * 255) // (height - 1)
            b = 255 - (r + g) // 2
            # Alpha falls off smoothly towards the right edge.
            a = 255 if not alpha or x < width // 2 else 255 - ((x - width // 2) * 200) // (width // 2)
            px[x, y] = (r, g, b, a)
    return img


def png_bytes(img):
    out = io.BytesIO()
    img.save(out, format="PNG")
    return out.getvalue()


def ico_from_pngs(images):
    """An icon with one PNG entry per image, in the given order."""
    blobs = [png_bytes(img) for img in images]
    out = struct.pack("<HHH", 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for img, blob in zip(images, blobs):
        w, h = img.size
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def main():
    g = gradient(64, 48)
    g.save(os.path.join(HERE, "gradient.png"))
    g.save(os.path.join(HERE, "gradient.tiff"), compression=None)
    opaque = gradient(64, 48, alpha=False).convert("RGB")
    opaque.save(os.path.join(HERE, "gradient.jpg"), quality=95)
    opaque.save(os.path.join(HERE, "gradient.bmp"))
    opaque.quantize(64, dither=Image.Dither.NONE).save(os.path.join(HERE, "gradient.gif"))

    sq = gradient(32, 32)
    sq.save(os.path.join(HERE, "square.ico"), sizes=[(32, 32), (16, 16)])
    sq.save(os.path.join(HERE, "square_bmp.ico"), sizes=[(32, 32), (16, 16)], bitmap_format="bmp")

    solid = lambda size, colour: Image.new("RGBA", size, colour)
    with open(os.path.join(HERE, "dupes.ico"), "wb") as f:
        f.write(ico_from_pngs([solid((16, 16), (255, 0, 0, 255)), solid((16, 16), (0, 0, 255, 255)),
                               solid((32, 32), (0, 255, 0, 255)), solid((16, 16), (255, 255, 255, 255))]))

    frames = [solid((20, 10), c).convert("RGB") for c in [(255, 0, 0), (0, 255, 0), (0, 0, 255)]]
    frames[0].save(os.path.join(HERE, "frames.gif"), save_all=True, append_images=frames[1:], duration=100)


if __name__ == "__main__":
    main()
