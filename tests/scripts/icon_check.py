#!/usr/bin/python3
"""Independent checks of the icon files and PNG files the program writes.

  icon_check.py ico ICON --kind png|bmp --expect JSON [--mean M] [--max X]
      Reads ICON with its own parser, with Pillow and (PNG entries) with
      icotool, and compares every entry with what JSON expects: a list of
      {"size": [w, h], "ref": image path, "frame": n, "crop": [l, t, w, h],
       "lossy": true, "pixels": false}. The reference (frame n of it, cropped) is scaled to the
      size with Pillow when its size differs; then the mean and the largest
      difference of the alpha-weighted channels must stay within M and X.
      Unscaled entries must match exactly unless marked lossy; "pixels": false
      checks the size alone.
  icon_check.py same A B [--frame-a N] [--frame-b N] [--mean M] [--max X]
      Compares two images (frame N of an icon, GIF or TIFF) pixel by pixel.
  icon_check.py directory ICON COUNT
      Checks the header and directory of an icon of COUNT entries laid out
      back to back, and that Pillow decodes its first and last entries.
  icon_check.py size IMAGE W H
      Checks that Pillow reads IMAGE as a W x H picture.

Exit code 0 when every check holds; otherwise the failures on stderr and 1.
"""
import argparse
import json
import struct
import subprocess
import sys
import zlib

from PIL import Image

ICOTOOL = "/usr/bin/icotool"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

failures = []


def fail(text):
    failures.append(text)


def ico_frame(img, path, index):
    """Entry index of the icon in file order (Pillow sorts its list by size)."""
    with open(path, "rb") as f:
        head = f.read(6 + 16 * (index + 1))
    offset = struct.unpack("<I", head[6 + 16 * index + 12:6 + 16 * index + 16])[0]
    for i, entry in enumerate(img.ico.entry):
        if entry["offset"] == offset:
            return img.ico.frame(i)
    raise ValueError("Pillow has no entry at offset %d" % offset)


def open_frame(path, frame):
    img = Image.open(path)
    if img.format == "ICO":
        return ico_frame(img, path, frame).convert("RGBA")
    if frame:
        img.seek(frame)
    return img.convert("RGBA")


def weighted(pixel):
    r, g, b, a = pixel
    return (r * a / 255.0, g * a / 255.0, b * a / 255.0, float(a))


def compare(label, got, want, exact, mean_limit, max_limit):
    if got.size != want.size:
        fail("%s: size %s, expected %s" % (label, got.size, want.size))
        return
    gp, wp = list(got.getdata()), list(want.getdata())
    if exact:
        bad = [i for i in range(len(gp)) if gp[i] != wp[i]]
        if bad:
            i = bad[0]
            fail("%s: %d pixels differ, first at (%d,%d): %s, expected %s" %
                 (label, len(bad), i % got.width, i // got.width, gp[i], wp[i]))
        return
    total, worst = 0.0, 0.0
    for p, q in zip(gp, wp):
        for x, y in zip(weighted(p), weighted(q)):
            d = abs(x - y)
            total += d
            worst = max(worst, d)
    mean = total / (4 * len(gp))
    if mean > mean_limit or worst > max_limit:
        fail("%s: mean difference %.2f (limit %.2f), largest %.1f (limit %.1f)" %
             (label, mean, mean_limit, worst, max_limit))


def reference(wanted):
    img = open_frame(wanted["ref"], wanted.get("frame", 0))
    if "crop" in wanted:
        l, t, w, h = wanted["crop"]
        img = img.crop((l, t, l + w, t + h))
    return img


def check_png_stream(label, data):
    if not data.startswith(PNG_SIGNATURE):
        fail("%s: no PNG signature" % label)
        return
    pos, chunks, idat = 8, [], b""
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            fail("%s: bad CRC in %s" % (label, kind))
        chunks.append(kind.decode("latin-1"))
        if kind == b"IHDR":
            _, _, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 6, 0):
                fail("%s: IHDR depth %d colour %d interlace %d" % (label, depth, colour, interlace))
        if kind == b"IDAT":
            idat += body
        pos += 12 + length
    if pos != len(data):
        fail("%s: %d bytes after the last chunk" % (label, len(data) - pos))
    names = [c for c in chunks if c != "IDAT"]
    if names != ["IHDR", "IEND"] or chunks[0] != "IHDR" or chunks[-1] != "IEND" or "IDAT" not in chunks:
        fail("%s: chunks %s, expected IHDR, IDAT..., IEND" % (label, chunks))
    # Level 0: the zlib header says "fastest" and every deflate block is stored.
    if len(idat) < 2 or idat[1] >> 6 != 0:
        fail("%s: zlib stream not written at level 0" % label)
        return
    pos, final = 2, False
    while not final and pos < len(idat):
        head = idat[pos]
        final, btype = head & 1, (head >> 1) & 3
        if btype != 0:
            fail("%s: compressed deflate block" % label)
            return
        length = struct.unpack("<H", idat[pos + 1:pos + 3])[0]
        pos += 5 + length


def check_bmp_entry(label, data, w, h):
    size, width, height, planes, bits = struct.unpack("<IiiHH", data[:16])
    if (size, width, height, planes, bits) != (40, w, 2 * h, 1, 32):
        fail("%s: info header %s, expected (40, %d, %d, 1, 32)" % (label, (size, width, height, planes, bits), w, 2 * h))
        return None
    row = w * 4
    if len(data) != 40 + 2 * h * row:
        fail("%s: %d bytes, expected %d" % (label, len(data), 40 + 2 * h * row))
        return None
    if any(data[40 + h * row:]):
        fail("%s: mask area is not all zero" % label)
    # Rows are stored bottom-up, blue green red alpha.
    img = Image.new("RGBA", (w, h))
    px = img.load()
    for y in range(h):
        line = data[40 + (h - 1 - y) * row:40 + (h - y) * row]
        for x in range(w):
            b, g, r, a = line[4 * x:4 * x + 4]
            px[x, y] = (r, g, b, a)
    return img


def icotool_sizes(path):
    res = subprocess.run([ICOTOOL, "-l", path], capture_output=True, text=True)
    if res.returncode != 0 or res.stderr.strip():
        fail("icotool: exit %d: %s" % (res.returncode, res.stderr.strip()))
    sizes = []
    for line in res.stdout.splitlines():
        fields = dict(f[2:].split("=", 1) for f in line.split() if "=" in f)
        sizes.append((int(fields["width"]), int(fields["height"]), int(fields["bit-depth"])))
    return sizes


def check_ico(args):
    expect = json.loads(args.expect)
    data = open(args.icon, "rb").read()
    n = len(expect)
    if len(data) < 6:
        fail("file of %d bytes" % len(data))
        return
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if (reserved, kind, count) != (0, 1, n):
        fail("header %s, expected (0, 1, %d)" % ((reserved, kind, count), n))
        return
    offset = 6 + 16 * n
    entries = []
    for i in range(n):
        e = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        w, h = expect[i]["size"]
        want = (w if w < 256 else 0, h if h < 256 else 0, 0, 0, 1, 32)
        if e[:6] != want:
            fail("entry %d: %s, expected %s" % (i, e[:6], want))
        if e[7] != offset:
            fail("entry %d: offset %d, expected %d" % (i, e[7], offset))
        entries.append(data[e[7]:e[7] + e[6]])
        offset = e[7] + e[6]
    if offset != len(data):
        fail("file length %d, entries end at %d" % (len(data), offset))

    pillow = Image.open(args.icon)
    if len(pillow.ico.entry) != n:
        fail("Pillow finds %d entries, expected %d" % (len(pillow.ico.entry), n))
        return
    for i, wanted in enumerate(expect):
        label = "entry %d" % i
        w, h = wanted["size"]
        if args.kind == "png":
            check_png_stream(label, entries[i])
        else:
            own = check_bmp_entry(label, entries[i], w, h)
        got = ico_frame(pillow, args.icon, i).convert("RGBA")
        if got.size != (w, h):
            fail("%s: Pillow reads %s, expected %s" % (label, got.size, (w, h)))
            continue
        if args.kind == "bmp" and own is not None:
            compare(label + " (rows vs Pillow)", own, got, True, 0, 0)
        if not wanted.get("pixels", True):
            continue
        want = reference(wanted)
        scaled = want.size != (w, h)
        if scaled:
            want = want.resize((w, h), Image.BICUBIC)
        compare(label, got, want, not scaled and not wanted.get("lossy"), args.mean, args.max)
    if args.kind == "png":
        sizes = icotool_sizes(args.icon)
        want = [(s["size"][0], s["size"][1], 32) for s in expect]
        if sizes != want:
            fail("icotool lists %s, expected %s" % (sizes, want))


def check_same(args):
    a = open_frame(args.a, args.frame_a)
    b = open_frame(args.b, args.frame_b)
    exact = args.mean == 0 and args.max == 0
    compare("%s vs %s" % (args.a, args.b), a, b, exact, args.mean, args.max)


def check_directory(args):
    data = open(args.icon, "rb").read()
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if (reserved, kind, count) != (0, 1, args.count):
        fail("header %s, expected (0, 1, %d)" % ((reserved, kind, count), args.count))
        return
    offset = 6 + 16 * count
    for i in range(count):
        size, at = struct.unpack("<II", data[6 + 16 * i + 8:6 + 16 * i + 16])
        if at != offset:
            fail("entry %d: offset %d, expected %d" % (i, at, offset))
            return
        offset += size
    if offset != len(data):
        fail("file length %d, entries end at %d" % (len(data), offset))
    pillow = Image.open(args.icon)
    for i in (0, count - 1):
        ico_frame(pillow, args.icon, i).load()


def check_size(args):
    size = Image.open(args.image).size
    if size != (args.width, args.height):
        fail("%s: size %s, expected %s" % (args.image, size, (args.width, args.height)))


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("ico")
    p.add_argument("icon")
    p.add_argument("--kind", choices=["png", "bmp"], required=True)
    p.add_argument("--expect", required=True)
    p.add_argument("--mean", type=float, default=1.5)
    p.add_argument("--max", type=float, default=24.0)
    p = sub.add_parser("same")
    p.add_argument("a")
    p.add_argument("b")
    p.add_argument("--frame-a", type=int, default=0)
    p.add_argument("--frame-b", type=int, default=0)
    p.add_argument("--mean", type=float, default=0.0)
    p.add_argument("--max", type=float, default=0.0)
    p = sub.add_parser("directory")
    p.add_argument("icon")
    p.add_argument("count", type=int)
    p = sub.add_parser("size")
    p.add_argument("image")
    p.add_argument("width", type=int)
    p.add_argument("height", type=int)
    args = parser.parse_args()
    try:
        {"ico": check_ico, "same": check_same, "directory": check_directory, "size": check_size}[args.command](args)
    except Exception as e:  # a file the readers reject is a failed check
        fail("%s: %s" % (type(e).__name__, e))
    for f in failures:
        print(f, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
