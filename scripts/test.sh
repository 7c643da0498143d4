#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Uses the quick
# start's build/ with the same options, so only what it lacks is built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
BUILD_DIR="$build" bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
# The install layout: the program lands in <prefix>/bin.
prefix="$(mktemp -d /tmp/tavrenso-install.XXXXXX)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
"$prefix/bin/tavrenso" /help:r >/dev/null
echo "cmake --install: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
