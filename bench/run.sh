#!/usr/bin/env bash
# One command: install what is missing, build, and run the icon benchmark.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
BUILD_DIR="$root/build-release" bash "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
/usr/bin/python3 "$root/bench/icon_bench.py" --tavrenso "$root/build-release/tavrenso/tavrenso" "$@"
