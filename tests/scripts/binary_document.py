#!/usr/bin/python3
"""An independent reader of sorvane's binary document format, for the tests.

Reads the file named on the command line (or standard input) and prints one
line per node record, depth first:
    <depth> <kind> <flags> <name as hex> <value>
kind: null, integer, real, boolean, string, object, array; flags: the letters
r (root bit), e (element of an array), x (hexadecimal) or -; value: integers
in decimal, reals as the hex of their 8 little-endian IEEE bytes, booleans
true/false, strings as hex, objects and arrays their child count.
Exits 1 with a message on a malformed file.
"""
import struct
import sys

HEADER = bytes([0x2F, 0x4F, 0x8F, 0x08, 0x01, 0x00, 0x00, 0x00])
KINDS = {0: "null", 1: "integer", 2: "real", 3: "boolean", 4: "string", 5: "object"}


class Malformed(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise Malformed("file ends inside a record")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def int64(self):
        return struct.unpack("<q", self.take(8))[0]

    def string(self):
        n = self.int64()
        return self.take(n) if n > 0 else b""

    def record(self, depth, lines):
        descriptor = self.int64()
        if descriptor < 0:
            raise Malformed("negative descriptor")
        kind = KINDS.get(descriptor & 0xFF, "null")
        root, element, hexa = descriptor & 0x200, descriptor & 0x400, descriptor & 0x800
        if kind == "object" and descriptor & 0x100:
            kind = "array"
        name = b"" if root or element else self.string()
        flags = ("r" if root else "") + ("e" if element else "") + ("x" if hexa and kind == "integer" else "")
        if kind == "integer":
            value = str(self.int64())
        elif kind == "real":
            fraction = self.int64()
            whole = self.int64()
            value = struct.pack("<d", float(whole) + float(fraction) / 1e15).hex()
        elif kind == "boolean":
            value = "true" if self.take(1) != b"\x00" else "false"
        elif kind == "string":
            value = self.string().hex()
        elif kind in ("object", "array"):
            count = self.int64()
            value = str(count)
        else:
            value = ""
        lines.append(f"{depth} {kind} {flags or '-'} {name.hex()} {value}".rstrip())
        if kind in ("object", "array"):
            for _ in range(count):
                self.record(depth + 1, lines)


def main():
    data = open(sys.argv[1], "rb").read() if len(sys.argv) > 1 else sys.stdin.buffer.read()
    if data[:8] != HEADER:
        print("not a binary document", file=sys.stderr)
        return 1
    reader = Reader(data)
    reader.pos = 8
    lines = []
    try:
        reader.record(0, lines)
    except Malformed as e:
        print(e, file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
