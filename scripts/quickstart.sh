#!/usr/bin/env bash
# Installs what is missing, builds, and shows tavrenso at work: its help, and,
# when samples/ holds images, an icon built from them and split again into
# out/split/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
BUILD_DIR="$build" bash "$root/scripts/build.sh"

tavrenso="$build/tavrenso/tavrenso"
"$tavrenso" /help

shopt -s nullglob nocaseglob
images=("$root"/samples/*.{png,jpg,jpeg,bmp,gif,tif,tiff})
shopt -u nocaseglob
if ((${#images[@]} == 0)); then
  echo "(samples/ holds no images yet: nothing to build)"
  exit 0
fi

mkdir -p "$root/out/split"
args=(/t:icon)
for image in "${images[@]}"; do args+=("/i:$image"); done
# Every image as 32x32, keeping its aspect ratio.
resize=""
for ((i = 0; i < ${#images[@]}; i++)); do resize+="${resize:+,}[$i]{32,32}"; done
args+=("/r:$resize" /k "/o:$root/out/samples.ico")
"$tavrenso" "${args[@]}"
"$tavrenso" "/i:$root/out/samples.ico" "/s:$root/out/split"
echo "built out/samples.ico; its images are in out/split/"
