"""Python's json module as the independent judge of string escaping.

Reads records (4-byte little-endian length, then UTF-8 bytes) from standard
input and writes one record back for each:
  loads        the text json.loads gives for '"' + record + '"' (strict=False)
  dumps-ascii  the body of json.dumps(record) (non-ASCII as \\uXXXX)
  dumps-raw    the body of json.dumps(record, ensure_ascii=False)
"""
import json
import struct
import sys


def records(data):
    at = 0
    while at < len(data):
        (n,) = struct.unpack_from("<I", data, at)
        at += 4
        yield data[at:at + n].decode("utf-8", "surrogatepass")
        at += n


def main():
    mode = sys.argv[1]
    out = sys.stdout.buffer
    for text in records(sys.stdin.buffer.read()):
        if mode == "loads":
            result = json.loads('"' + text + '"', strict=False)
        elif mode == "dumps-ascii":
            result = json.dumps(text)[1:-1]
        else:
            result = json.dumps(text, ensure_ascii=False)[1:-1]
        data = result.encode("utf-8", "surrogatepass")
        out.write(struct.pack("<I", len(data)) + data)


main()
