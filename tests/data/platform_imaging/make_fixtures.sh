#!/usr/bin/env bash
# Recipe for the fixtures of tests/platform_imaging. Run from this folder.
#   rgba_4x3.png   4 x 3 RGBA, pixel (x, y) = (40x+10, 60y+20, 7x+11y, 255),
#                  except (3, 2) whose alpha is 128 (Pillow)
#   two_sizes.ico  two bitmap entries, 16 x 16 red and 32 x 32 blue, both
#                  opaque (Pillow for the PNGs, icotool -c for the icon)
set -euo pipefail
/usr/bin/python3 - <<'PY'
from PIL import Image
im = Image.new("RGBA", (4, 3))
for y in range(3):
    for x in range(4):
        im.putpixel((x, y), (40 * x + 10, 60 * y + 20, 7 * x + 11 * y, 128 if (x, y) == (3, 2) else 255))
im.save("rgba_4x3.png")
Image.new("RGBA", (16, 16), (255, 0, 0, 255)).save("/tmp/fixture_red16.png")
Image.new("RGBA", (32, 32), (0, 0, 255, 255)).save("/tmp/fixture_blue32.png")
PY
/usr/bin/icotool -c -o two_sizes.ico /tmp/fixture_red16.png /tmp/fixture_blue32.png
rm -f /tmp/fixture_red16.png /tmp/fixture_blue32.png
