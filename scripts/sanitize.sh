#!/usr/bin/env bash
# Builds a second tree with clang, AddressSanitizer and UBSan (and the
# libFuzzer harnesses), runs every unit test under the sanitizers, then runs
# each fuzzer for a bounded time on a temporary copy of the test fixtures.
# Fails on any finding; fuzzer findings are kept in <build>/fuzz-findings/.
#
# Environment: SANITIZE_BUILD_DIR (default build-sanitize), FUZZ_SECONDS per
# fuzzer (default 60), JOBS (default nproc).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$root/build-sanitize}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${JOBS:-$(nproc)}"
data="$root/tests/data"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== configure and build ($build)"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVRENSO_SANITIZE=ON -DTAVRENSO_FUZZERS=ON
cmake --build "$build" -j"$jobs"

echo "== unit tests under ASan/UBSan"
ctest --test-dir "$build" --output-on-failure -j"$jobs"


# Seeds: the fixtures of each format, and the regression files for all.
work="$(mktemp -d /tmp/tavrenso-fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT
seed() {  # seed <fuzzer> <find arguments...>
  local dir="$work/$1"
  mkdir -p "$dir"
  find "$data/codecs" -type f "${@:2}" -print0 | while IFS= read -r -d '' f; do
    cp "$f" "$dir/$(echo "${f#"$data"/}" | tr '/' '_')"
  done
  find "$data/codecs/regress" -type f ! -name '*.md' -print0 2>/dev/null | while IFS= read -r -d '' f; do
    cp "$f" "$dir/regress_$(basename "$f")"
  done
}
seed fuzz_jpeg_decoder -path '*/jpeg/*'
seed fuzz_gif_decoder -path '*/gif/*'
seed fuzz_tiff_decoder -path '*/tiff/*'
seed fuzz_bmp_decoder -iname '*.bmp'
seed fuzz_ico_decoder -iname '*.ico'
seed fuzz_any_decoder ! -name '*.py' ! -name '*.md' ! -name '*.txt'
# Escaped texts as UTF-16LE units, the form the unescaping fuzzer reads.
mkdir -p "$work/fuzz_unescape"
n=0
for text in 'a\tb\u00e9\uD83D\uDE00 \u12345' '\"\/\\\n\r\b\f' '\uZZ \x \N \1 \\n end\'; do
  printf '%s' "$text" | /usr/bin/iconv -f UTF-8 -t UTF-16LE >"$work/fuzz_unescape/seed_$((n += 1))"
done

# JSON: JSONTestSuite and the benchmark documents for the text loader, the
# binary fixtures for the binary reader, and the regression files of each.
shared="$root/../shared/data"
mkdir -p "$work/fuzz_json_text" "$work/fuzz_binary_document"
cp "$shared"/JSONTestSuite/test_parsing/* "$shared"/json/*.json "$work/fuzz_json_text/"
cp "$data"/sorvane/binary/* "$work/fuzz_binary_document/"
for kind in text binary; do
  target=fuzz_json_text
  [[ $kind == binary ]] && target=fuzz_binary_document
  find "$data/sorvane/regress/$kind" -type f -exec cp {} "$work/$target/" \; 2>/dev/null || true
done

findings="$build/fuzz-findings"
mkdir -p "$findings"
fuzzers=(fuzz_jpeg_decoder fuzz_gif_decoder fuzz_tiff_decoder fuzz_bmp_decoder fuzz_ico_decoder
         fuzz_any_decoder)
fuzzers+=(fuzz_unescape)
fuzzers+=(fuzz_json_text fuzz_binary_document)

echo "== fuzzing, ${seconds}s each, $jobs at a time"
run_fuzzer() {
  local name="$1" rc=0
  # libFuzzer's default memory limits (2 GiB) hold: the harnesses' build of
  # the codecs caps a frame at 64 MiB.
  "$build/fuzz/$name" "$work/$name" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" >"$work/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$work/$name.rc"
}
for name in "${fuzzers[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run_fuzzer "$name" &
done
wait

failed=0
for name in "${fuzzers[@]}"; do
  if [[ "$(cat "$work/$name.rc")" == 0 ]]; then
    echo "$name: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$name.log" || echo done)"
  else
    echo "$name: FINDING (log below; inputs in $findings)"
    tail -n 60 "$work/$name.log"
    failed=1
  fi
done
exit "$failed"
