#!/usr/bin/env bash
# Installs what is missing, builds, and shows the software at work: tavrenso's
# help, then icons built from the images in samples/ and split again into
# out/split/; then sorvane installed into out/prefix/ and samples/settings.c,
# built against it, keeping a JSON document. Installs only the build's
# packages. (dialogs needs a display: its tests show it at work under Xvfb.)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh" --build
# Only the program and the JSON library: the tests and benchmarks are built by scripts/test.sh.
BUILD_DIR="$build" BUILD_TARGETS="tavrenso sorvane" bash "$root/scripts/build.sh"

tavrenso="$build/tavrenso/tavrenso"
"$tavrenso" /help

samples="$root/samples"
mkdir -p "$root/out/split"
# An application icon from samples/logo.png (256 x 256): the logo itself and
# three copies scaled to 48, 32 and 16 pixels, stored as PNG entries.
"$tavrenso" /t:icon "/i:$samples/logo.png" '/m:[0]<3>' '/r:[1]{48,48},[2]{32,32},[3]{16,16}' \
  "/o:$root/out/logo.ico"
# The photo as bitmap entries, fitted into 48 x 48 and 16 x 16 (/k keeps its
# aspect ratio, so 320 x 200 becomes 48 x 30 and 16 x 10).
"$tavrenso" /t:icon2 "/i:$samples/photo.jpg" '/m:[0]<1>' /k '/r:[0]{48,48},[1]{16,16}' "/o:$root/out/photo.ico"
# Both split back into PNG files.
"$tavrenso" "/i:$root/out/logo.ico" "/s:$root/out/split"
"$tavrenso" "/i:$root/out/photo.ico" "/s:$root/out/split"
echo "built out/logo.ico and out/photo.ico; their images are in out/split/:"
ls "$root/out/split"

# The JSON library as a caller gets it: installed into out/prefix/, then
# samples/settings.c built with its pkg-config file and run twice in
# out/json/, first starting a new document, then loading and changing what
# the first run saved.
prefix="$root/out/prefix"
cmake --install "$build" --component sorvane --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH
PKG_CONFIG_PATH="$(dirname "$(find "$prefix" -name sorvane.pc -print -quit)")"
mkdir -p "$root/out/json"
rm -f "$root/out/json/settings.json"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra "$samples/settings.c" $(pkg-config --cflags --libs sorvane) \
  -Wl,-rpath,"$(pkg-config --variable=libdir sorvane)" -o "$root/out/json/settings"
(cd "$root/out/json" && ./settings && ./settings)
echo "out/json/settings.json:"
tail -c +4 "$root/out/json/settings.json"  # past the byte-order mark
echo
