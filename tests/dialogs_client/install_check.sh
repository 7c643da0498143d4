#!/usr/bin/env bash
# Installs the dialogs library into a fresh prefix, checks what a caller
# finds there (header, SONAME, exactly the header's functions exported,
# pkg-config file, CMake package), builds the C11 client twice (pkg-config
# and find_package) and runs its display-free checks. The GUI tests use
# the client built here.
#
#   install_check.sh BUILD_DIR PREFIX C_COMPILER [extra C flags...]
set -euo pipefail
build="$1" prefix="$2" cc="$3"
shift 3
extra=("$@")
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" --component dialogs >/dev/null
for f in include/dialogs.h lib/libdialogs.so.1 lib/pkgconfig/dialogs.pc lib/cmake/dialogs/dialogsConfig.cmake; do
  [[ -e "$prefix/$f" ]] || fail "$f not installed"
done

soname="$(/usr/bin/readelf -d "$prefix/lib/libdialogs.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')"
[[ "$soname" == libdialogs.so.1 ]] || fail "SONAME is '$soname'"
# Exactly the functions the installed header declares, as the C compiler
# reads it, are exported.
exports="$(/usr/bin/nm -D --defined-only "$prefix/lib/libdialogs.so" | awk '{print $3}' | sort | tr '\n' ' ')"
declared="$(/usr/bin/gcc -std=c11 -x c -fsyntax-only -aux-info /dev/stdout "$prefix/include/dialogs.h" |
  sed -n 's|^/\* [^ ]*/include/dialogs\.h:.*[ *]\([A-Za-z_][A-Za-z0-9_]*\) (.*|\1|p' | sort | tr '\n' ' ')"
[[ "$declared" == *dlg_OpenFile* ]] || fail "no declarations read from the header: $declared"
[[ "$exports" == "$declared" ]] || fail "exports are: $exports; the header declares: $declared"
/usr/bin/readelf -d "$prefix/lib/libdialogs.so" | grep -q 'Flags: NODELETE' || fail "not linked with -z nodelete"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
mkdir -p "$prefix/bin"
# shellcheck disable=SC2046
"$cc" -std=c11 -pedantic -Wall -Wextra -Werror "${extra[@]}" -o "$prefix/bin/dialogs_client" \
  "$here/dialogs_client.c" $(pkg-config --cflags --libs dialogs) -Wl,-rpath,"$prefix/lib"

cmake -S "$here/consumer" -B "$prefix/consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_C_FLAGS="${extra[*]}" -DCMAKE_BUILD_RPATH="$prefix/lib" >/dev/null
cmake --build "$prefix/consumer" >/dev/null

for client in "$prefix/bin/dialogs_client" "$prefix/consumer/dialogs_client"; do
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$client" check 2>&1)" || fail "$client check: $out"
  [[ "$(tail -n 1 <<<"$out")" == ok ]] || fail "$client check: $out"
done
echo ok
