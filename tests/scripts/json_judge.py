#!/usr/bin/python3
"""Python's json judges JSON text that sorvane wrote, and makes documents for
it to read.

  json_judge.py same ORIGINAL SAVED...
      every SAVED file (decoded by its byte-order mark) holds the document of
      ORIGINAL (UTF-8): the same structure, member order, strings, and numbers
      of the same kind and value (floats bit for bit).
  json_judge.py expect SAVED NAME=int:DECIMAL|NAME=float:HEX...
      the top-level members of SAVED have these kinds and values (floats as
      float.hex, compared bit for bit).
  json_judge.py generate SEED COUNT FOLDER
      writes COUNT random documents doc<i>.json (UTF-8, no BOM): nesting,
      escapes, non-ASCII and astral text, integer limits, reals; the last two
      hold decimal texts (random digits and exponents, halfway cases).
Exit status 0 when the judgement holds, 1 with the reason otherwise.
"""
import json
import random
import struct
import sys
from decimal import Decimal, getcontext

# The marks as the library writes them; the text follows each one (the UTF-7
# mark stands alone: a decoder reading on would take the next "+" run into it).
BOMS = [(b"\xef\xbb\xbf", "utf-8"), (b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be"), (b"+/v8", "utf-7")]


def decode(data):
    for bom, codec in BOMS:
        if data.startswith(bom):
            return data[len(bom):].decode(codec)
    return data.decode("utf-8")


def load(path):
    with open(path, "rb") as f:
        return json.loads(decode(f.read()), object_pairs_hook=lambda pairs: ("object", pairs))


def difference(a, b, where="$"):
    """None when a and b are the same document, else where they differ."""
    if type(a) is not type(b):
        return f"{where}: {type(a).__name__} against {type(b).__name__}"
    if isinstance(a, float):
        return None if struct.pack("<d", a) == struct.pack("<d", b) else f"{where}: {a!r} against {b!r}"
    if isinstance(a, tuple):
        if [k for k, _ in a[1]] != [k for k, _ in b[1]]:
            return f"{where}: member names differ"
        for (k, va), (_, vb) in zip(a[1], b[1]):
            d = difference(va, vb, f"{where}.{k}")
            if d:
                return d
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return f"{where}: {len(a)} items against {len(b)}"
        for i, (va, vb) in enumerate(zip(a, b)):
            d = difference(va, vb, f"{where}[{i}]")
            if d:
                return d
        return None
    return None if a == b else f"{where}: {a!r} against {b!r}"


def same(original, saved):
    expected = load(original)
    for path in saved:
        d = difference(expected, load(path))
        if d:
            print(f"{path}: {d}")
            return 1
    return 0


def expect(saved, wanted):
    members = dict(load(saved)[1])
    for item in wanted:
        name, value = item.split("=", 1)
        kind, text = value.split(":", 1)
        want = int(text) if kind == "int" else float.fromhex(text)
        d = difference(want, members.get(name), name)
        if d:
            print(f"{saved}: {d}")
            return 1
    return 0


def random_text(rng):
    pieces = ["a", "Z", " ", "\"", "\\", "/", "\b", "\f", "\n", "\r", "\t", "\x01", "\x1f", "\x7f",
              "\u00e9", "\u20ac", "\u4e2d", "\U0001f600", "\U00010348", "\ufeff", "\u2028", "$", "{", "}"]
    return "".join(rng.choice(pieces) for _ in range(rng.randrange(0, 12)))


def random_number(rng):
    kind = rng.randrange(6)
    if kind == 0:
        return rng.choice([0, 1, -1, 2**63 - 1, -2**63, 2**53 + 1, 4294967296])
    if kind == 1:
        return rng.randrange(-2**63, 2**63)
    if kind == 2:
        return rng.choice([0.1, 0.3, -0.0, 0.0, 1.0, 2.5, 1e20, 1e21, 1e-7, 5e-324, 2.2250738585072014e-308,
                           1.7976931348623157e308, 123456789012345680.0])
    if kind == 3:
        return struct.unpack("<d", struct.pack("<Q", rng.getrandbits(63)))[0]  # any finite positive
    return rng.uniform(-1e6, 1e6)


def random_value(rng, depth):
    roll = rng.randrange(10 if depth < 6 else 6)
    if roll == 0:
        return None
    if roll == 1:
        return rng.random() < 0.5
    if roll in (2, 3):
        return random_number(rng)
    if roll in (4, 5):
        return random_text(rng)
    if roll in (6, 7):
        return [random_value(rng, depth + 1) for _ in range(rng.randrange(0, 6))]
    return {random_text(rng): random_value(rng, depth + 1) for _ in range(rng.randrange(0, 6))}


def decimal_texts(rng):
    """Number texts written digit by digit, so no float ever formatted them."""
    texts = ["0.3", "0.1", "2.2250738585072011e-308", "4.9406564584124654e-324", "2.4703282292062327e-324",
             "1.7976931348623157e308", "9007199254740993", "9007199254740993.0", "1e23", "8.98846567431158e307",
             "0.000000000000000000000000000000000001", "123456789012345678901234567890e-10"]
    for _ in range(400):
        digits = "".join(rng.choice("0123456789") for _ in range(rng.randrange(1, 25)))
        point = rng.randrange(0, len(digits) + 1)
        whole = digits[:point].lstrip("0") or "0"
        # Kept below the largest double; below the smallest they read as 0.
        exponent = rng.randrange(-345, 308 - len(whole))
        texts.append(f"{rng.choice(['', '-'])}{whole}.{digits[point:] or '0'}e{exponent}")
    getcontext().prec = 1200
    for _ in range(200):
        # Halfway between two neighbouring doubles: their midpoint's exact
        # decimal. Binary exponents within +-150 keep it below the 300-digit
        # runs the grammar takes.
        bits = (rng.randrange(1023 - 150, 1023 + 150) << 52) | rng.getrandbits(52)
        x, y = (struct.unpack("<d", struct.pack("<Q", b))[0] for b in (bits, bits + 1))
        texts.append(format((Decimal(x) + Decimal(y)) / 2, "e"))
    return texts


def generate(seed, count, folder):
    rng = random.Random(seed)
    for i in range(count):
        if i >= count - 2:
            body = "{\"d\":[" + ",".join(decimal_texts(rng)) + "]}"
        else:
            doc = {random_text(rng): random_value(rng, 1) for _ in range(rng.randrange(1, 12))}
            body = json.dumps(doc, ensure_ascii=rng.random() < 0.5, allow_nan=False,
                              indent=rng.choice([None, 1, "\t"]), separators=rng.choice([None, (",", ":")]))
        with open(f"{folder}/doc{i}.json", "wb") as f:
            f.write(body.encode("utf-8", "surrogatepass"))
    return 0


def main(argv):
    if argv[1] == "same":
        return same(argv[2], argv[3:])
    if argv[1] == "expect":
        return expect(argv[2], argv[3:])
    if argv[1] == "generate":
        return generate(int(argv[2]), int(argv[3]), argv[4])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
