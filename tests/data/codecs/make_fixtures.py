#!/usr/bin/python3
"""Makes the PNG, BMP and ICO fixtures of the codec tests.

Run from anywhere: /usr/bin/python3 tests/data/codecs/make_fixtures.py
Most files are built byte by byte (struct, zlib) so every variant is exactly
what its name says; a few come from Pillow, ImageMagick (/usr/bin/convert) and
icotool (/usr/bin/icotool) as writers independent of these recipes. The
16-bit samples follow sample() below, which the tests compute as well.
"""
import io
import os
import struct
import subprocess
import tempfile
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def out(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def sample(x, y, c, depth):
    """Sample c of pixel (x, y) at the given bit depth (tests compute the same)."""
    v = (x * 4099 + y * 7919 + c * 12345 + x * y * 31) & 0xFFFF
    return v >> (16 - depth)


def colour(i):
    return ((i * 37 + 11) % 256, (i * 91 + 45) % 256, (i * 53 + 200) % 256)


# ---------------------------------------------------------------- PNG

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_samples(values, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in values)
    if depth == 8:
        return bytes(values)
    per = 8 // depth
    data = bytearray()
    for i in range(0, len(values), per):
        byte = 0
        group = values[i:i + per]
        for j, v in enumerate(group):
            byte |= v << (8 - depth * (j + 1))
        data.append(byte)
    return bytes(data)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(w, h, colour_type, depth, pixel, palette=None, trns=None, interlace=False):
    """pixel(x, y) -> tuple of samples."""
    ch = CHANNELS[colour_type]

    def rows(xs, ys):
        raw = bytearray()
        for y in ys:
            values = []
            for x in xs:
                px = pixel(x, y)
                assert len(px) == ch
                values.extend(px)
            raw.append(0)  # filter: none
            raw.extend(pack_samples(values, depth))
        return bytes(raw)

    if interlace:
        raw = b""
        for x0, y0, dx, dy in ADAM7:
            xs, ys = range(x0, w, dx), range(y0, h, dy)
            if len(xs) and len(ys):
                raw += rows(xs, ys)
    else:
        raw = rows(range(w), range(h))
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, 1 if interlace else 0))
    if palette is not None:
        data += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    data += chunk(b"pHYs", struct.pack(">IIB", 3780, 3780, 1))
    data += chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    return data


def make_png():
    def grey(depth):
        return lambda x, y: (sample(x, y, 0, depth),)

    def comps(n, depth):
        return lambda x, y: tuple(sample(x, y, c, depth) for c in range(n))

    for depth in (1, 2, 4, 8, 16):
        out(f"png_gray{depth}.png", png(7, 5, 0, depth, grey(depth)))
    # Grey and RGB with a colour key: the key is the sample of pixel (0, 0).
    for depth in (2, 8, 16):
        key = sample(0, 0, 0, depth)
        out(f"png_gray{depth}_trns.png", png(7, 5, 0, depth, grey(depth), trns=struct.pack(">H", key)))
    for depth in (8, 16):
        out(f"png_rgb{depth}.png", png(7, 5, 2, depth, comps(3, depth)))
        key = struct.pack(">HHH", *(sample(0, 0, c, depth) for c in range(3)))
        out(f"png_rgb{depth}_trns.png", png(7, 5, 2, depth, comps(3, depth), trns=key))
        out(f"png_ga{depth}.png", png(7, 5, 4, depth, comps(2, depth)))
        out(f"png_rgba{depth}.png", png(7, 5, 6, depth, comps(4, depth)))
    for depth in (1, 2, 4, 8):
        n = 1 << depth
        pal = [colour(i) for i in range(n)]
        index = lambda x, y, n=n: ((x * 3 + y * 5) % n,)
        out(f"png_pal{depth}.png", png(9, 5, 3, depth, index, palette=pal))
    # Partial tRNS, a palette shorter than the index range, interlaced files.
    out("png_pal4_trns.png", png(9, 5, 3, 4, lambda x, y: ((x + y) % 16,),
                                 palette=[colour(i) for i in range(16)], trns=bytes([0, 128, 255, 64, 7])))
    out("png_pal8_short.png", png(9, 5, 3, 8, lambda x, y: ((x + y) % 5,), palette=[colour(i) for i in range(5)]))
    out("png_rgba8_adam7.png", png(11, 9, 6, 8, comps(4, 8), interlace=True))
    out("png_pal2_adam7.png", png(11, 9, 3, 2, lambda x, y: ((x * y) % 4,),
                                  palette=[colour(i) for i in range(4)], interlace=True))
    out("png_gray16_adam7.png", png(11, 9, 0, 16, grey(16), interlace=True))
    # Independent writers.
    im = Image.new("RGBA", (6, 4))
    im.putdata([(x * 40, y * 60, 255 - x * 30, 100 + y * 40) for y in range(4) for x in range(6)])
    im.save(os.path.join(HERE, "png_pillow_rgba.png"))
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src.png")
        im.convert("RGB").save(src)
        subprocess.run(["/usr/bin/convert", src, "-strip", "-interlace", "PNG", "-define",
                        "png:color-type=2", os.path.join(HERE, "png_convert_interlaced.png")], check=True)


# ---------------------------------------------------------------- BMP

def dib_header(kind, w, h, bpp, compression=0, image_size=0, clr_used=0, masks=(0, 0, 0, 0), ppm=2835):
    if kind == "core":
        return struct.pack("<IHHHH", 12, w, h, 1, bpp)
    size = {"v3": 40, "v4": 108, "v5": 124}[kind]
    hdr = struct.pack("<IiiHHIIiiII", size, w, h, 1, bpp, compression, image_size, ppm, ppm, clr_used, 0)
    if kind in ("v4", "v5"):
        hdr += struct.pack("<IIII", *masks) + struct.pack("<I", 0x73524742) + bytes(36) + bytes(12)
    if kind == "v5":
        hdr += struct.pack("<IIII", 4, 0, 0, 0)
    return hdr


def palette_bytes(pal, core=False):
    return b"".join(bytes((b, g, r)) if core else bytes((b, g, r, 0)) for r, g, b in pal)


def pack_row(values, bpp):
    if bpp >= 8:
        step = bpp // 8
        return b"".join(v.to_bytes(step, "little") for v in values)
    return pack_samples(values, bpp)


def pixel_rows(w, h, bpp, pixel, top_down=False):
    """Stored rows, padded to 4 bytes, bottom-up unless top_down."""
    rows = []
    for y in range(h):
        row = pack_row([pixel(x, y) for x in range(w)], bpp)
        rows.append(row + bytes(-len(row) % 4))
    if not top_down:
        rows.reverse()
    return b"".join(rows)


def bmp(dib, bits):
    off = 14 + len(dib)
    return b"BM" + struct.pack("<IHHI", off + len(bits), 0, 0, off) + dib + bits


def rgb16(r, g, b, layout):
    if layout == 555:
        return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)


def make_bmp():
    w, h = 7, 5
    for bpp in (1, 4, 8):
        n = 1 << bpp
        pal = [colour(i) for i in range(n)]
        idx = lambda x, y, n=n: (x * 3 + y * 5) % n
        out(f"bmp_{bpp}.bmp", bmp(dib_header("v3", w, h, bpp) + palette_bytes(pal), pixel_rows(w, h, bpp, idx)))
        out(f"bmp_core_{bpp}.bmp", bmp(dib_header("core", w, h, bpp) + palette_bytes(pal, core=True),
                                       pixel_rows(w, h, bpp, idx)))
    pal20 = [colour(i) for i in range(20)]
    idx20 = lambda x, y: (x * 3 + y * 5) % 20
    out("bmp_8_clrused.bmp", bmp(dib_header("v3", w, h, 8, clr_used=20) + palette_bytes(pal20),
                                 pixel_rows(w, h, 8, idx20)))
    out("bmp_8_topdown.bmp", bmp(dib_header("v3", w, -h, 8, clr_used=20) + palette_bytes(pal20),
                                 pixel_rows(w, h, 8, idx20, top_down=True)))

    rgb = lambda x, y: tuple(sample(x, y, c, 8) for c in range(3))
    bgr24 = lambda x, y: (lambda r, g, b: r << 16 | g << 8 | b)(*rgb(x, y))
    out("bmp_24.bmp", bmp(dib_header("v3", w, h, 24), pixel_rows(w, h, 24, bgr24)))
    out("bmp_24_topdown.bmp", bmp(dib_header("v3", w, -h, 24), pixel_rows(w, h, 24, bgr24, top_down=True)))
    out("bmp_core_24.bmp", bmp(dib_header("core", w, h, 24), pixel_rows(w, h, 24, bgr24)))

    p555 = lambda x, y: rgb16(*rgb(x, y), 555)
    p565 = lambda x, y: rgb16(*rgb(x, y), 565)
    out("bmp_16_555.bmp", bmp(dib_header("v3", w, h, 16), pixel_rows(w, h, 16, p555)))
    out("bmp_16_555_bitfields.bmp", bmp(dib_header("v3", w, h, 16, 3) + struct.pack("<III", 0x7C00, 0x3E0, 0x1F),
                                        pixel_rows(w, h, 16, p555)))
    out("bmp_16_565.bmp", bmp(dib_header("v3", w, h, 16, 3) + struct.pack("<III", 0xF800, 0x7E0, 0x1F),
                              pixel_rows(w, h, 16, p565)))
    # 4-4-4-4 with alpha through BI_ALPHABITFIELDS: expanded to 32bppBGRA.
    p4444 = lambda x, y: sample(x, y, 0, 16)
    out("bmp_16_4444.bmp", bmp(dib_header("v3", w, h, 16, 6) + struct.pack("<IIII", 0x0F00, 0x00F0, 0x000F, 0xF000),
                               pixel_rows(w, h, 16, p4444)))

    # 32 bits: the fourth byte is noise that BI_RGB ignores.
    bgrx = lambda x, y: bgr24(x, y) | sample(x, y, 3, 8) << 24
    out("bmp_32.bmp", bmp(dib_header("v3", w, h, 32), pixel_rows(w, h, 32, bgrx)))
    out("bmp_32_bitfields.bmp", bmp(dib_header("v3", w, h, 32, 3) + struct.pack("<III", 0xFF0000, 0xFF00, 0xFF),
                                    pixel_rows(w, h, 32, bgrx)))
    argb = (0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    out("bmp_32_v4_alpha.bmp", bmp(dib_header("v4", w, h, 32, 3, masks=argb), pixel_rows(w, h, 32, bgrx)))
    out("bmp_32_v5_alpha.bmp", bmp(dib_header("v5", w, -h, 32, 3, masks=argb),
                                   pixel_rows(w, h, 32, bgrx, top_down=True)))
    # Bytes in R, G, B, A order.
    rgba = (0xFF, 0xFF00, 0xFF0000, 0xFF000000)
    out("bmp_32_v5_rgba.bmp", bmp(dib_header("v5", w, h, 32, 3, masks=rgba), pixel_rows(w, h, 32, bgrx)))
    # 10-10-10 without alpha: expanded to 32bppBGRA, compared with computed values.
    out("bmp_32_101010.bmp", bmp(dib_header("v3", w, h, 32, 3) + struct.pack("<III", 0x3FF00000, 0xFFC00, 0x3FF),
                                 pixel_rows(w, h, 32, bgrx)))

    # RLE: runs, even absolute runs and end of lines only (Pillow reads these).
    pal16 = [colour(i) for i in range(16)]
    pal256 = [colour(i) for i in range(256)]
    rle8 = bytes([3, 1, 0, 4, 2, 3, 4, 5, 1, 6, 0, 0,      # bottom row: 1 1 1 2 3 4 5 6
                  8, 9, 0, 0,                              # 9 x 8
                  0, 6, 7, 8, 9, 10, 11, 12, 2, 13, 0, 0,  # 7 8 9 10 11 12 13 13
                  0, 1])
    out("bmp_rle8.bmp", bmp(dib_header("v3", 8, 3, 8, 1, len(rle8)) + palette_bytes(pal256), rle8))
    rle4 = bytes([5, 0x12, 0, 4, 0x34, 0x56, 1, 7, 0, 0,   # 1 2 1 2 1 3 4 5 6 7
                  10, 0xAB, 0, 0,
                  0, 1])
    out("bmp_rle4.bmp", bmp(dib_header("v3", 10, 2, 4, 2, len(rle4)) + palette_bytes(pal16), rle4))
    # Delta moves, odd absolute runs with padding and pixels left unset
    # (index 0); the tests hold the expected indices.
    rle8d = bytes([2, 5, 0, 3, 1, 2, 3, 0, 0, 0,           # row 0: 5 5 1 2 3 0
                   0, 2, 1, 0, 2, 7,                       # row 1: delta right 1, then 7 7
                   0, 2, 0, 1, 1, 9,                       # delta up a row: row 2 gets 9 at x 3
                   0, 1])                                  # rows 1, 2: 0 7 7 0 0 0 / 0 0 0 9 0 0
    out("bmp_rle8_delta.bmp", bmp(dib_header("v3", 6, 3, 8, 1, len(rle8d)) + palette_bytes(pal256), rle8d))
    rle4d = bytes([0, 5, 0x12, 0x3F, 0x00, 0, 0, 0,        # row 0: 1 2 3 15 0 (padded run)
                   0, 2, 2, 0, 3, 0x45, 0, 1])             # row 1: 0 0 4 5 4
    out("bmp_rle4_delta.bmp", bmp(dib_header("v3", 5, 2, 4, 2, len(rle4d)) + palette_bytes(pal16), rle4d))

    # Independent writers.
    im = Image.new("P", (6, 4))
    im.putpalette(sum((list(colour(i)) for i in range(256)), []))
    im.putdata([(x * 7 + y * 13) % 256 for y in range(4) for x in range(6)])
    im.save(os.path.join(HERE, "bmp_pillow_8.bmp"))
    rgbim = Image.new("RGB", (6, 4))
    rgbim.putdata([(x * 40, y * 60, 255 - x * 30) for y in range(4) for x in range(6)])
    rgbim.save(os.path.join(HERE, "bmp_pillow_24.bmp"))
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src.png")
        rgbim.save(src)
        subprocess.run(["/usr/bin/convert", src, "-compress", "RLE", "-type", "Palette",
                        "BMP3:" + os.path.join(HERE, "bmp_convert_rle8.bmp")], check=True)


# ---------------------------------------------------------------- ICO

def mask_rows(w, h, bit):
    rows = []
    for y in range(h):
        row = pack_samples([bit(x, y) for x in range(w)], 1)
        rows.append(row + bytes(-len(row) % 4))
    rows.reverse()
    return b"".join(rows)


def ico_dib(w, h, bpp, pixel, mask, pal=None):
    hdr = dib_header("v3", w, 2 * h, bpp, ppm=0)
    table = palette_bytes(pal) if pal else b""
    return hdr + table + pixel_rows(w, h, bpp, pixel) + mask_rows(w, h, mask)


def ico(entries, kind=1):
    """entries: list of (width, height, bpp, data)."""
    data = struct.pack("<HHH", 0, kind, len(entries))
    offset = 6 + 16 * len(entries)
    body = b""
    for w, h, bpp, blob in entries:
        hot = (1, 2) if kind == 2 else (1, bpp)
        data += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, hot[0], hot[1], len(blob), offset)
        offset += len(blob)
        body += blob
    return data + body


def ico_entries():
    mask = lambda x, y: 1 if (x + 2 * y) % 5 == 0 else 0
    pal = lambda n: [colour(i) for i in range(n)]
    argb = lambda x, y: (sample(x, y, 3, 8) << 24 | sample(x, y, 0, 8) << 16 |
                         sample(x, y, 1, 8) << 8 | sample(x, y, 2, 8))
    rgb24 = lambda x, y: sample(x, y, 0, 8) << 16 | sample(x, y, 1, 8) << 8 | sample(x, y, 2, 8)
    im = Image.new("RGBA", (10, 10))
    im.putdata([(x * 25, y * 25, 128, (x * y * 3) % 256) for y in range(10) for x in range(10)])
    buf = io.BytesIO()
    im.save(buf, "PNG")
    # Not sorted by size: frames must come in directory order.
    return [
        (16, 16, 32, ico_dib(16, 16, 32, argb, mask)),
        (8, 8, 8, ico_dib(8, 8, 8, lambda x, y: (x * 3 + y * 5) % 256, mask, pal(256))),
        (5, 3, 4, ico_dib(5, 3, 4, lambda x, y: (x + 4 * y) % 16, mask, pal(16))),
        (9, 7, 1, ico_dib(9, 7, 1, lambda x, y: (x ^ y) & 1, mask, pal(2))),
        (6, 4, 24, ico_dib(6, 4, 24, rgb24, mask)),
        (10, 10, 32, buf.getvalue()),
    ]


def make_ico():
    entries = ico_entries()
    out("ico_multi.ico", ico(entries))
    out("cur_multi.cur", ico(entries, kind=2))
    # 32-bit entry whose alpha is all zero: the AND mask decides.
    rgb = lambda x, y: sample(x, y, 0, 8) << 16 | sample(x, y, 1, 8) << 8 | sample(x, y, 2, 8)
    out("ico_32_zero_alpha.ico", ico([(7, 5, 32, ico_dib(7, 5, 32, rgb, lambda x, y: (x + y) & 1))]))
    # The layout our icon writer produces: 32-bit, height doubled, and a zero
    # mask area of width * 4 bytes per row.
    argb = lambda x, y: sample(x, y, 3, 8) << 24 | rgb(x, y)
    blob = dib_header("v3", 6, 8, 32, ppm=0) + pixel_rows(6, 4, 32, argb) + bytes(6 * 4 * 4)
    out("ico_writer_layout.ico", ico([(6, 4, 32, blob)]))
    make_ico_16_bitfields()
    # icotool as an independent writer: one 32-bit DIB entry, one PNG entry.
    with tempfile.TemporaryDirectory() as tmp:
        a, b = os.path.join(tmp, "a.png"), os.path.join(tmp, "b.png")
        im = Image.new("RGBA", (12, 12))
        im.putdata([(x * 20, 255 - y * 20, (x * y) % 256, 40 + x * 10) for y in range(12) for x in range(12)])
        im.save(a)
        im.resize((8, 8)).save(b)
        subprocess.run(["/usr/bin/icotool", "-c", "-o", os.path.join(HERE, "ico_icotool.ico"), a,
                        "--raw=" + b], check=True)


def make_ico_16_bitfields():
    """16-bit and bit-field DIB entries: 555 plain and with fields, 565, and
    32 bits with colour fields (alpha from the fourth byte)."""
    mask = lambda x, y: 1 if (2 * x + y) % 7 == 0 else 0
    rgb = lambda x, y: (sample(x, y, 0, 8), sample(x, y, 1, 8), sample(x, y, 2, 8))
    p555 = lambda x, y: rgb16(*rgb(x, y), 555)
    p565 = lambda x, y: rgb16(*rgb(x, y), 565)
    argb = lambda x, y: (64 + sample(x, y, 3, 7)) << 24 | sample(x, y, 0, 8) << 16 | \
        sample(x, y, 1, 8) << 8 | sample(x, y, 2, 8)

    def fields(w, h, bpp, masks, pixel):
        return (dib_header("v3", w, 2 * h, bpp, 3, ppm=0) + struct.pack("<III", *masks) +
                pixel_rows(w, h, bpp, pixel) + mask_rows(w, h, mask))

    out("ico_16_bitfields.ico", ico([
        (7, 5, 16, ico_dib(7, 5, 16, p555, mask)),
        (6, 3, 16, fields(6, 3, 16, (0x7C00, 0x3E0, 0x1F), p555)),
        (9, 4, 16, fields(9, 4, 16, (0xF800, 0x7E0, 0x1F), p565)),
        (5, 6, 32, fields(5, 6, 32, (0xFF0000, 0xFF00, 0xFF), argb)),
    ]))


# ---------------------------------------------------------------- regress

def make_regress():
    """Inputs of fixed decoder faults (regress/README.md): small files that
    once cost far more than their size."""
    # 64 directory entries sharing one 256 x 256 PNG: each frame decoded the
    # whole image again. Now refused when the icon is opened.
    im = Image.new("RGBA", (256, 256), (10, 20, 30, 255))
    buf = io.BytesIO()
    im.save(buf, "PNG")
    png = buf.getvalue()
    count = 64
    head = struct.pack("<HHH", 0, 1, count)
    for _ in range(count):
        head += struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(png), 6 + 16 * count)
    out(os.path.join("regress", "ico_entries_sharing_one_image.ico"), head + png)
    # 4000 one-pixel images: finding image n walked the n before it.
    frame = (b"\x21\xF9\x04\x00\x00\x00\x00\x00" + b"\x2C" + struct.pack("<HHHH", 0, 0, 1, 1) + b"\x00" +
             b"\x02\x02\x44\x01\x00")
    gif = b"GIF89a" + struct.pack("<HH", 1, 1) + b"\x80\x00\x00" + b"\x00\x00\x00\xFF\xFF\xFF"
    out(os.path.join("regress", "gif_4000_frames.gif"), gif + frame * 4000 + b"\x3B")
    # A 50-byte file whose second chunk claims 1.3 GB: libpng allocated the
    # claim before finding the file cut short. Now refused before libpng reads it.
    ihdr = chunk(b"IHDR", struct.pack(">IIBBBBB", 9, 5, 4, 3, 0, 0, 0))
    out(os.path.join("regress", "png_chunk_longer_than_the_file.png"),
        b"\x89PNG\r\n\x1a\n" + ihdr + struct.pack(">I", 0x504C5430) + b"sPLT" + b"E\x0b\x2d\xc4\x82")
    # An RGB image whose tRNS chunk comes before a PLTE chunk: libpng drops the
    # colour key, the fast path kept it (found by fuzz_png_differential).
    key = struct.pack(">HHH", 0, 0x30, 0x60)
    rows = b"".join(b"\x00" + bytes([0, 0x30, 0x60]) * 7 for _ in range(5))
    out(os.path.join("regress", "png_trns_before_plte.png"),
        b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 7, 5, 8, 2, 0, 0, 0)) +
        chunk(b"tRNS", key) + chunk(b"PLTE", bytes(9)) + chunk(b"IDAT", zlib.compress(rows)) +
        chunk(b"IEND", b""))


if __name__ == "__main__":
    make_png()
    make_bmp()
    make_ico()
    make_regress()
