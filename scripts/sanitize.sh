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
seed fuzz_png_decoder -iname '*.png'
seed fuzz_jpeg_decoder -path '*/jpeg/*'
seed fuzz_gif_decoder -path '*/gif/*'
seed fuzz_tiff_decoder -path '*/tiff/*'
seed fuzz_bmp_decoder -iname '*.bmp'
seed fuzz_ico_decoder -iname '*.ico'
seed fuzz_any_decoder ! -name '*.py' ! -name '*.md' ! -name '*.txt'
seed fuzz_png_differential -iname '*.png'
seed fuzz_split ! -name '*.py' ! -name '*.md' ! -name '*.txt'
# Deflate streams at the edges of what zlib takes, and PNGs of dynamic blocks,
# so that the fast path's fuzzer starts at block headers.
/usr/bin/python3 "$root/tests/scripts/deflate_pngs.py" "$work/fuzz_png_differential" --seeds

# Escaped texts as UTF-16LE units, the form the unescaping fuzzer reads.
mkdir -p "$work/fuzz_unescape"
n=0
for text in 'a\tb\u00e9\uD83D\uDE00 \u12345' '\"\/\\\n\r\b\f' '\uZZ \x \N \1 \\n end\'; do
  printf '%s' "$text" | /usr/bin/iconv -f UTF-8 -t UTF-16LE >"$work/fuzz_unescape/seed_$((n += 1))"
done
# Small texts for the conversions: UTF-8, their UTF-7 and UTF-16LE forms, and
# bytes that are no UTF-8.
seeds="$work/fuzz_text_conversion"
mkdir -p "$seeds"
n=0
for text in '{"a": [1, "Gr\u00fc\u00dfe"]}' 'a+b-c ~\\! \u6f22\u5b57 \U0001F600' 'plain text 123'; do
  n=$((n + 1))
  printf "$text" >"$seeds/utf8_$n"
  /usr/bin/iconv -f UTF-8 -t UTF-7 <"$seeds/utf8_$n" >"$seeds/utf7_$n"
  /usr/bin/iconv -f UTF-8 -t UTF-16LE <"$seeds/utf8_$n" >"$seeds/utf16_$n"
done
printf 'a\xff\xe2\x82x\xed\xa0\x80+AHs' >"$seeds/invalid"

# JSON: JSONTestSuite and the benchmark documents (cut to a few members and
# elements per level: whole, they slow the loader's fuzzer a hundredfold) for
# the text loader, the binary fixtures for the binary reader, and the
# regression files of each.
mkdir -p "$work/fuzz_json_text" "$work/fuzz_binary_document"
cp "$data"/json-test-suite/test_parsing/* "$work/fuzz_json_text/"
/usr/bin/python3 - "$root/bench/data/json" "$work/fuzz_json_text" <<'EOF_PY'
import json, pathlib, sys
def cut(v):
    if isinstance(v, dict):
        return {k: cut(x) for k, x in list(v.items())[:4]}
    if isinstance(v, list):
        return [cut(x) for x in v[:3]]
    return v
for p in pathlib.Path(sys.argv[1]).glob("*.json"):
    doc = cut(json.loads(p.read_text(encoding="utf-8")))
    text = json.dumps(doc, ensure_ascii=False, separators=(",", ":"))
    (pathlib.Path(sys.argv[2]) / ("data_" + p.name)).write_text(text, encoding="utf-8")
EOF_PY
# Decimals of the shapes the parser reads a word at a time, with the end of
# the text far enough away for that reading.
printf '{"n":[-65.613616999999977,44.5,1234567890123456,0.000,-.5,1.,12345678.8765432,3E5],"rest":"%40s"}' '' \
  >"$work/fuzz_json_text/seed_decimals"
cp "$data"/sorvane/binary/* "$work/fuzz_binary_document/"
for kind in text binary; do
  target=fuzz_json_text
  [[ $kind == binary ]] && target=fuzz_binary_document
  find "$data/sorvane/regress/$kind" -type f -exec cp {} "$work/$target/" \; 2>/dev/null || true
done

# Reals as their eight bytes: zero, the smallest subnormal, the largest
# double, a power of ten, and a value of many digits.
mkdir -p "$work/fuzz_real_text"
for value in 0.0 5e-324 1.7976931348623157e308 1e22 -65.613616999999977; do
  /usr/bin/python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack("<d", float(sys.argv[1])))' \
    "$value" >"$work/fuzz_real_text/seed_$value"
done

findings="$build/fuzz-findings"
mkdir -p "$findings"
fuzzers=(fuzz_png_decoder fuzz_jpeg_decoder fuzz_gif_decoder fuzz_tiff_decoder fuzz_bmp_decoder fuzz_ico_decoder
         fuzz_any_decoder fuzz_png_differential fuzz_split)
fuzzers+=(fuzz_unescape)
fuzzers+=(fuzz_json_text fuzz_binary_document)
fuzzers+=(fuzz_text_conversion)
fuzzers+=(fuzz_real_text)

# Dictionaries: PNG chunk names, zlib headers, deflate block header bytes.
declare -A dictionary=([fuzz_png_decoder]="$root/fuzz/png.dict" [fuzz_png_differential]="$root/fuzz/png.dict")

echo "== fuzzing, ${seconds}s each, $jobs at a time"
run_fuzzer() {
  local name="$1" rc=0 extra=()
  [[ -n "${dictionary[$name]:-}" ]] && extra+=(-dict="${dictionary[$name]}")
  # libFuzzer's default memory limits (2 GiB) hold: the harnesses' build of
  # the codecs caps a frame at 64 MiB.
  "$build/fuzz/$name" "$work/$name" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" "${extra[@]}" >"$work/$name.log" 2>&1 || rc=$?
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
