#!/usr/bin/python3
"""Makes the JPEG, GIF and TIFF fixtures of the codec tests (jpeg/, gif/, tiff/).

Run from anywhere: /usr/bin/python3 tests/data/codecs/make_jpeg_gif_tiff_fixtures.py
Writers are Pillow and ImageMagick (/usr/bin/convert). The multi-frame GIF
(gif/frames.gif) is assembled here from single frames Pillow compressed, so
that frame sizes, offsets, colour tables and transparency are exactly as
listed in FRAMES below; the tests compute those frames the same way.
"""
import io
import os
import struct
import subprocess
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = "/usr/bin/convert"


def path(*parts):
    p = os.path.join(HERE, *parts)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    return p


def pattern_rgba(w, h):
    """Colour and alpha vary per pixel; alpha covers 0 and 255."""
    im = Image.new("RGBA", (w, h))
    im.putdata([((x * 19 + 7) % 256, (y * 23 + 11) % 256, (x * y * 7 + 40) % 256,
                 (0, 255, 128, 64, 200)[(x + 2 * y) % 5]) for y in range(h) for x in range(w)])
    return im


def smooth_rgb(w, h):
    """Gentle gradients, so lossy round trips stay close."""
    im = Image.new("RGB", (w, h))
    im.putdata([(40 + x * 6, 60 + y * 7, 200 - (x + y) * 3) for y in range(h) for x in range(w)])
    return im


def convert(src_image, dest, *args):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src.png")
        src_image.save(src)
        subprocess.run([CONVERT, src, *args, dest], check=True)


# ---------------------------------------------------------------- JPEG
def make_jpeg():
    rgb = smooth_rgb(21, 13)
    rgb.convert("L").save(path("jpeg", "gray.jpg"), quality=90)
    rgb.save(path("jpeg", "rgb420.jpg"), quality=90, dpi=(300, 300))
    rgb.save(path("jpeg", "rgb444.jpg"), quality=95, subsampling=0)
    rgb.save(path("jpeg", "progressive.jpg"), quality=90, progressive=True)
    convert(rgb, path("jpeg", "convert_progressive.jpg"), "-interlace", "Plane", "-quality", "85")
    cmyk = rgb.convert("CMYK")
    cmyk.save(path("jpeg", "cmyk_adobe.jpg"), quality=95)
    # The same file without its APP14 Adobe segment: values are then taken as
    # stored (not inverted).
    data = open(path("jpeg", "cmyk_adobe.jpg"), "rb").read()
    i = 2
    while data[i + 1] != 0xEE:
        i += 2 + struct.unpack(">H", data[i + 2:i + 4])[0]
    seglen = 2 + struct.unpack(">H", data[i + 2:i + 4])[0]
    open(path("jpeg", "cmyk_plain.jpg"), "wb").write(data[:i] + data[i + seglen:])


# ---------------------------------------------------------------- GIF
def make_gif():
    im = pattern_rgba(13, 11).convert("RGB").quantize(16)
    im.save(path("gif", "basic.gif"), optimize=False)
    im = pattern_rgba(19, 17).convert("RGB").quantize(64)
    im.save(path("gif", "interlaced.gif"), optimize=False, interlace=True)
    im = pattern_rgba(9, 7).convert("RGB").quantize(8)
    im.save(path("gif", "transparent.gif"), optimize=False, transparency=3)
    make_gif_frames()
    # ImageMagick: a 8x6 red canvas, then a 4x3 blue frame at (2,1).
    subprocess.run([CONVERT, "-size", "8x6", "xc:red", "(", "-size", "4x3", "xc:blue",
                    "-repage", "+2+1", ")", path("gif", "convert_frames.gif")], check=True)


# Each frame: size, offset, palette (RGB triples), local table or the
# global one, transparent index or None. Pixel (x, y) of frame n has index
# (x + 2*y + n) % len(palette).
GLOBAL = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
FRAMES = [
    dict(size=(6, 5), offset=(0, 0), palette=GLOBAL, local=False, transparent=None),
    dict(size=(3, 2), offset=(2, 1), palette=[(10, 20, 30), (200, 100, 50)], local=True, transparent=1),
    dict(size=(4, 4), offset=(1, 1), palette=GLOBAL, local=False, transparent=None),
]


def frame_image(n, f):
    w, h = f["size"]
    im = Image.new("P", (w, h))
    pal = [c for rgb in f["palette"] for c in rgb]
    im.putpalette(pal + [0] * (768 - len(pal)))
    im.putdata([(x + 2 * y + n) % len(f["palette"]) for y in range(h) for x in range(w)])
    return im


def gif_blocks(im):
    """The LZW part (code size byte and data sub-blocks) of Pillow's GIF of `im`."""
    buf = io.BytesIO()
    im.save(buf, "GIF", optimize=False)
    data = buf.getvalue()
    flags = data[10]
    i = 13 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
    while data[i] == 0x21:  # skip extensions
        i += 2
        while data[i]:
            i += data[i] + 1
        i += 1
    assert data[i] == 0x2C
    desc_flags = data[i + 9]
    assert not desc_flags & 0x80
    i += 10
    start = i
    i += 1
    while data[i]:
        i += data[i] + 1
    return data[start:i + 1]


def colour_table(palette):
    bits = max(1, (len(palette) - 1).bit_length())
    table = b"".join(bytes(c) for c in palette) + b"\0\0\0" * ((1 << bits) - len(palette))
    return bits, table


def make_gif_frames():
    gbits, gtable = colour_table(GLOBAL)
    out = b"GIF89a" + struct.pack("<HHBBB", 6, 5, 0x80 | (gbits - 1), 0, 0) + gtable
    for n, f in enumerate(FRAMES):
        if f["transparent"] is not None:
            out += b"\x21\xf9\x04" + struct.pack("<BHB", 1, 10, f["transparent"]) + b"\0"
        (w, h), (x, y) = f["size"], f["offset"]
        flags = 0
        table = b""
        if f["local"]:
            bits, table = colour_table(f["palette"])
            flags = 0x80 | (bits - 1)
        out += b"\x2c" + struct.pack("<HHHHB", x, y, w, h, flags) + table
        out += gif_blocks(frame_image(n, f))
    out += b"\x3b"
    open(path("gif", "frames.gif"), "wb").write(out)


# ---------------------------------------------------------------- TIFF
def to_min_is_white(name):
    """Turns an uncompressed little-endian one-strip grey TIFF into the same
    picture stored min-is-white: photometric 0 and every sample inverted."""
    data = bytearray(open(name, "rb").read())
    assert data[:4] == b"II*\0"
    ifd = struct.unpack_from("<I", data, 4)[0]
    count = struct.unpack_from("<H", data, ifd)[0]
    fields = {}
    for k in range(count):
        at = ifd + 2 + 12 * k
        tag, typ, n, value = struct.unpack_from("<HHII", data, at)
        fields[tag] = (at, typ, n, value)
    at, typ, n, value = fields[262]
    struct.pack_into("<H", data, at + 8, 0)
    assert fields[273][2] == 1 and fields[259][3] & 0xFFFF == 1
    offset, size = fields[273][3], fields[279][3]
    for i in range(offset, offset + size):
        data[i] ^= 0xFF
    open(name, "wb").write(bytes(data))


def make_tiff():
    rgba = pattern_rgba(13, 11)
    rgb = rgba.convert("RGB")
    gray = rgb.convert("L")
    t = lambda name: path("tiff", name)

    gray.save(t("gray8.tif"))
    g16 = Image.new("I;16", (13, 11))
    g16.putdata([(x * 4099 + y * 7919 + x * y * 31) & 0xFFFF for y in range(11) for x in range(13)])
    g16.save(t("gray16.tif"))
    convert(g16, t("gray16_be.tif"), "-depth", "16", "-define", "tiff:endian=msb")
    bw = gray.point(lambda v: 255 if v > 128 else 0).convert("1")
    bw.save(t("bw1.tif"))
    bw.save(t("bw1_miniswhite.tif"))
    to_min_is_white(t("bw1_miniswhite.tif"))
    gray.save(t("gray8_miniswhite.tif"))
    to_min_is_white(t("gray8_miniswhite.tif"))
    convert(gray, t("gray4.tif"), "-depth", "4")
    convert(gray, t("gray2.tif"), "-depth", "2")
    gray.quantize(200).save(t("palette8.tif"))
    convert(rgb, t("palette4.tif"), "-colors", "12", "-type", "Palette", "-depth", "4")
    rgb.save(t("rgb8.tif"), dpi=(150, 150))
    rgb.save(t("rgb8_lzw.tif"), compression="tiff_lzw")
    rgb.save(t("rgb8_deflate.tif"), compression="tiff_adobe_deflate")
    rgb.save(t("rgb8_packbits.tif"), compression="packbits")
    convert(rgb, t("rgb8_planar.tif"), "-interlace", "Plane")
    convert(rgb, t("rgb8_strips.tif"), "-define", "tiff:rows-per-strip=3", "-compress", "LZW")
    convert(pattern_rgba(37, 21).convert("RGB"), t("rgb8_tiled.tif"),
            "-define", "tiff:tile-geometry=16x16")
    convert(smooth_rgb(21, 13), t("rgb8_jpeg.tif"), "-compress", "JPEG", "-quality", "90")
    convert(smooth_rgb(21, 13), t("ycbcr_jpeg.tif"), "-compress", "JPEG", "-quality", "90",
            "-colorspace", "YCbCr")
    convert(smooth_rgb(21, 37), t("ycbcr_jpeg_strips.tif"), "-compress", "JPEG", "-quality", "90",
            "-colorspace", "YCbCr", "-define", "tiff:rows-per-strip=16")
    rgba.save(t("rgba8.tif"))
    convert(rgba, t("rgba8_assoc.tif"), "-define", "tiff:alpha=associated")
    rgba.convert("LA").save(t("graya8.tif"))
    convert(rgb, t("rgb16.tif"), "-depth", "16")
    convert(rgb, t("rgb16_be.tif"), "-depth", "16", "-define", "tiff:endian=msb")
    convert(rgba, t("rgba16.tif"), "-depth", "16")
    rgb.convert("CMYK").save(t("cmyk8.tif"))
    convert(rgb, t("cmyk16.tif"), "-colorspace", "CMYK", "-depth", "16")
    Image.new("F", (3, 2), 0.5).save(t("float32.tif"))
    pages = [gray.resize((5, 4)), rgb.resize((7, 3)), rgba.resize((4, 6))]
    pages[0].save(t("multipage.tif"), save_all=True, append_images=pages[1:])


if __name__ == "__main__":
    make_jpeg()
    make_gif()
    make_tiff()
