#!/usr/bin/python3
"""Small 8-bit grey PNGs whose image data is one deflate block written bit by
bit, at the edges of what zlib accepts: code counts (HLIT, HDIST), repeated
code lengths that end at or run past the declared codes, and the reserved
symbols of the fixed code. Written to OUTDIR as ok_<what>.png (zlib inflates
the data) and bad_<what>.png (zlib refuses it; libdeflate takes some).

usage: deflate_pngs.py OUTDIR [--seeds]

--seeds writes the PNG differential fuzzer's seeds instead: the files under
1 MiB (its input limit) and PNGs compressed by zlib at level 9 (dynamic
blocks) over varied data.
"""
import os
import struct
import sys
import zlib

LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]


class Bits:
    """A deflate bit stream: values first bit lowest, Huffman codes first bit highest."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, count):
        self.acc |= value << self.n
        self.n += count
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def code(self, code, length):
        self.put(int(format(code, "0%db" % length)[::-1], 2), length)

    def stored(self, data):
        """data as non-final stored blocks."""
        for at in range(0, len(data), 65535):
            part = data[at:at + 65535]
            self.put(0, 3)
            if self.n:
                self.put(0, 8 - self.n)
            self.out += struct.pack("<HH", len(part), len(part) ^ 0xFFFF) + part

    def finish(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def canonical(lengths):
    """The canonical code of each symbol (None where its length is 0)."""
    codes, code = [None] * len(lengths), 0
    for length in range(1, 16):
        for sym, l in enumerate(lengths):
            if l == length:
                codes[sym] = code
                code += 1
        code <<= 1
    return codes


def complete(n):
    """Lengths of a complete code of n symbols (one symbol: a single one-bit code)."""
    if n == 1:
        return [1]
    bits = n.bit_length() - 1
    short = (2 << bits) - n
    return [bits] * short + [bits + 1] * (n - short)


def dynamic_block(raw, literals, distances, run=None, repeat_first=False, stored=b""):
    """One final dynamic block of raw as literals. literals and distances are
    the code lengths declared (HLIT = len(literals), HDIST = len(distances));
    run = (symbol, repeat, covered) writes the last `covered` lengths as one
    repeat code of `repeat`; repeat_first writes the first three as a repeat
    of the length before them, which there is not. `stored` comes first, in
    stored blocks."""
    bits = Bits()
    bits.stored(stored)
    bits.put(1, 1)
    bits.put(2, 2)
    bits.put(len(literals) - 257, 5)
    bits.put(len(distances) - 1, 5)
    bits.put(19 - 4, 4)
    precode = [0] * 19
    for sym, l in zip(range(19), complete(19)):
        precode[sym] = l
    for sym in LENGTH_ORDER:
        bits.put(precode[sym], 3)
    pre = canonical(precode)
    lengths = literals + distances
    plain = lengths if run is None else lengths[: len(lengths) - run[2]]
    if repeat_first:
        bits.code(pre[16], precode[16])
        bits.put(0, 2)
        plain = plain[3:]
    for l in plain:
        bits.code(pre[l], precode[l])
    if run is not None:
        sym, repeat, _ = run
        bits.code(pre[sym], precode[sym])
        bits.put(repeat - {16: 3, 17: 3, 18: 11}[sym], {16: 2, 17: 3, 18: 7}[sym])
    lit = canonical(literals)
    for b in raw:
        bits.code(lit[b], literals[b])
    bits.code(lit[256], literals[256])
    return bits.finish()


FIXED = [8] * 144 + [9] * 112 + [7] * 24 + [8] * 8


def fixed_block(raw, tail):
    """One final fixed block: raw as literals, then tail, a list of
    (length symbol, length extra, distance symbol, distance extra bits,
    distance extra) matches."""
    bits = Bits()
    bits.put(1, 1)
    bits.put(1, 2)
    lit = canonical(FIXED)
    for b in raw:
        bits.code(lit[b], FIXED[b])
    for length_sym, length_extra, dist_sym, dist_bits, dist_extra in tail:
        bits.code(lit[length_sym], FIXED[length_sym])
        bits.put(0, length_extra)
        bits.code(dist_sym, 5)
        bits.put(dist_extra, dist_bits)
    bits.code(lit[256], FIXED[256])
    return bits.finish()


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width, height, stream, colour_type=0, palette=None):
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    if palette:
        out += chunk(b"PLTE", palette)
    return out + chunk(b"IDAT", stream) + chunk(b"IEND", b"")


def zlib_wrap(deflate, inflated):
    return b"\x78\x01" + deflate + struct.pack(">I", zlib.adler32(inflated))


def grey_rows(width, height):
    """Filter byte 0 and pixel values below 144 (one-byte fixed codes)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw.extend((x * 7 + y * 3) % 144 for x in range(width))
    return raw


def copy_tail(raw, distance, length):
    """raw whose last `length` bytes repeat those `distance` back, as a match writes them."""
    out = bytearray(raw[: len(raw) - length])
    for _ in range(length):
        out.append(out[-distance])
    return out


def dynamic_code_edges():
    """(name, PNG) pairs of code counts and repeated code lengths."""
    w, h = 16, 8
    raw = grey_rows(w, h)
    files = []
    for name, hlit, hdist in [("ok_hlit_286", 286, 1), ("bad_hlit_287", 287, 1), ("bad_hlit_288", 288, 1),
                              ("ok_hdist_30", 257, 30), ("bad_hdist_31", 257, 31), ("bad_hdist_32", 257, 32)]:
        files.append((name, dynamic_block(raw, complete(hlit), complete(hdist))))
    # The last code lengths as one repeat code: ending at the last declared
    # code, or one past it.
    for sym, tail in [(16, [2, 2, 2, 2]), (17, [1, 1, 0, 0, 0]), (18, [1, 1] + [0] * 11)]:
        covered = 3 if sym == 16 else len(tail) - 2
        for verdict, repeat in [("ok", covered), ("bad", covered + 1)]:
            files.append(("%s_run%d_%s" % (verdict, sym, "to_end" if verdict == "ok" else "past_end"),
                          dynamic_block(raw, complete(257), tail, (sym, repeat, covered))))
    files.append(("bad_run16_first", dynamic_block(raw, complete(257), [1], repeat_first=True)))
    return [(name, png(w, h, zlib_wrap(block, raw))) for name, block in files]


def big_edges():
    """Over 1 MiB of rows, which the fast path inflates and walks side by
    side: stored blocks, then the last rows in a dynamic block."""
    pngs = []
    w, h = 1024, 1024
    raw = grey_rows(w, h)
    head = bytes(raw[:len(raw) - 3 * (w + 1)])
    for name, hlit in [("ok_hlit_286_big", 286), ("bad_hlit_287_big", 287)]:
        block = dynamic_block(raw[len(head):], complete(hlit), complete(1), stored=head)
        pngs.append((name, png(w, h, zlib_wrap(block, raw))))
    return pngs


def fixed_code_edges():
    """(name, PNG) pairs of the fixed code's reserved symbols and their neighbours."""
    pngs = []
    # The fixed code's distance symbols 30 and 31 and literal/length symbols
    # 286 and 287 are coded but mean nothing; 29 and 285 are the last that do.
    # 51,400 bytes, so that a distance of 49,153 stays inside the data.
    w, h = 256, 200
    raw = grey_rows(w, h)
    for name, length_sym, dist_sym, dist_bits, distance in [
            ("ok_fixed_distance_29", 257, 29, 13, 24577), ("bad_fixed_distance_30", 257, 30, 14, 32769),
            ("bad_fixed_distance_31", 257, 31, 14, 49153), ("ok_fixed_length_285", 285, 0, 0, 1),
            ("bad_fixed_length_286", 286, 0, 0, 1), ("bad_fixed_length_287", 287, 0, 0, 1)]:
        length = 258 if length_sym >= 285 else 3
        # A run of 258 crosses a row's filter byte: it repeats a 0 (None).
        base = bytearray(raw)
        base[len(base) - length - 1] = 0
        data = copy_tail(base, distance, length)
        block = fixed_block(data[: len(data) - length], [(length_sym, 0, dist_sym, dist_bits, 0)])
        pngs.append((name, png(w, h, zlib_wrap(block, data))))
    return pngs


def seeds():
    """PNGs of varied small images at zlib level 9: dynamic blocks."""
    out = []
    for name, w, h, colour_type, channels in [("grey", 24, 20, 0, 1), ("rgb", 19, 13, 2, 3), ("rgba", 16, 16, 6, 4),
                                              ("palette", 33, 9, 3, 1)]:
        raw = bytearray()
        state = w * 131 + h
        for y in range(h):
            raw.append(y % 5)
            for x in range(w * channels):
                state = (state * 1103515245 + 12345) & 0x7FFFFFFF
                raw.append((x * 5 + y * 11 + ((state >> 16) & 0x0F)) & 0xFF if colour_type != 3 else state % 40)
        palette = bytes((i * 6) & 0xFF for i in range(40 * 3)) if colour_type == 3 else None
        out.append(("seed_" + name, png(w, h, zlib.compress(bytes(raw), 9), colour_type, palette)))
    return out


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    files = dynamic_code_edges() + fixed_code_edges()
    files += seeds() if "--seeds" in sys.argv[2:] else big_edges()
    for name, data in files:
        with open(os.path.join(sys.argv[1], name + ".png"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
