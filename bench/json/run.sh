#!/usr/bin/env bash
# One command: install what is missing, build a release tree and run the JSON
# benchmark (arguments go to bench_json, e.g. --seconds 2).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target bench_json >&2
echo "machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p')"
"$build/bench/json/bench_json" "$@"
