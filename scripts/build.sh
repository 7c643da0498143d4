#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR). Arguments are cmake
# options (-D...); BUILD_TARGETS limits the build to those targets.
# A folder configured before keeps its generator, so its build is reused.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
generator=()
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  generator=(-G Ninja)
fi
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRENSO_WERROR=ON "$@"
targets=()
for target in ${BUILD_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
