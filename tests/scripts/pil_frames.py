#!/usr/bin/python3
"""Prints every frame of an image file as Pillow decodes it, for the codec tests.

Usage: pil_frames.py FILE
Output (binary, on stdout), per frame in the file's own order:
  b"<width> <height>\n" followed by width * height * 4 bytes of RGBA.
Icon frames are given in directory order (Pillow sorts them by size).
"""
import struct
import sys

from PIL import Image


def frames(path):
    im = Image.open(path)
    if im.format == "ICO":
        with open(path, "rb") as f:
            head = f.read(6)
            count = struct.unpack("<H", head[4:6])[0]
            offsets = [struct.unpack("<II", f.read(16)[8:16])[1] for _ in range(count)]
        by_offset = {e["offset"]: i for i, e in enumerate(im.ico.entry)}
        for off in offsets:
            yield im.ico.frame(by_offset[off])
    else:
        yield im


def main():
    out = sys.stdout.buffer
    for frame in frames(sys.argv[1]):
        rgba = frame.convert("RGBA")
        out.write(b"%d %d\n" % rgba.size)
        out.write(rgba.tobytes())


if __name__ == "__main__":
    main()
