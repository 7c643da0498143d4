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
lib="$(find "$prefix" -name libdialogs.so.1 -print -quit)"
[[ -n "$lib" ]] || fail "libdialogs.so.1 not installed"
libdir="$(dirname "$lib")"
for f in "$prefix/include/dialogs/dialogs.h" "$libdir/libdialogs.so" "$libdir/pkgconfig/dialogs.pc" \
  "$libdir/cmake/dialogs/dialogs-config.cmake" "$libdir/cmake/dialogs/dialogs-config-version.cmake"; do
  [[ -e "$f" ]] || fail "$f not installed"
done

soname="$(/usr/bin/readelf -d "$libdir/libdialogs.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')"
[[ "$soname" == libdialogs.so.1 ]] || fail "SONAME is '$soname'"
# Exactly the functions the installed header declares, as the C compiler
# reads it, are exported.
exports="$(/usr/bin/nm -D --defined-only "$libdir/libdialogs.so" | awk '{print $3}' | sort | tr '\n' ' ')"
declared="$(/usr/bin/gcc -std=c11 -x c -fsyntax-only -aux-info /dev/stdout "$prefix/include/dialogs/dialogs.h" |
  sed -n 's|^/\* [^ ]*/include/dialogs/dialogs\.h:.*[ *]\([A-Za-z_][A-Za-z0-9_]*\) (.*|\1|p' | sort | tr '\n' ' ')"
[[ "$declared" == *dlg_OpenFile* ]] || fail "no declarations read from the header: $declared"
[[ "$exports" == "$declared" ]] || fail "exports are: $exports; the header declares: $declared"
/usr/bin/readelf -d "$libdir/libdialogs.so" | grep -q 'Flags: NODELETE' || fail "not linked with -z nodelete"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
# The .pc file and the header tell one version.
version="$(printf '#include <dialogs.h>\nDLG_VERSION_MAJOR DLG_VERSION_MINOR DLG_VERSION_PATCH\n' |
  "$cc" -E -P $(pkg-config --cflags dialogs) - | tail -n 1 | tr ' ' .)"
[[ "$(pkg-config --modversion dialogs)" == "$version" && "$version" == 1.* ]] ||
  fail "pkg-config says $(pkg-config --modversion dialogs), the header $version"
mkdir -p "$prefix/bin"
# shellcheck disable=SC2046
"$cc" -std=c11 -pedantic -Wall -Wextra -Werror "${extra[@]}" -o "$prefix/bin/dialogs_client" \
  "$here/dialogs_client.c" $(pkg-config --cflags --libs dialogs) -Wl,-rpath,"$libdir"

cmake -S "$here/consumer" -B "$prefix/consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_C_FLAGS="${extra[*]}" -DCMAKE_BUILD_RPATH="$libdir" >/dev/null
cmake --build "$prefix/consumer" >/dev/null

for client in "$prefix/bin/dialogs_client" "$prefix/consumer/dialogs_client"; do
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$client" check 2>&1)" || fail "$client check: $out"
  [[ "$(tail -n 1 <<<"$out")" == ok ]] || fail "$client check: $out"
done
echo ok
