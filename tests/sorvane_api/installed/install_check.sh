#!/usr/bin/env bash
# Installs the library into a temporary prefix and checks it from outside:
# the exported names are exactly the installed header's, the library has its
# SONAME and nothing that would keep dlclose from unloading it, and the C11
# check program builds against the installed files with pkg-config and with
# find_package, and passes.
# Usage: install_check.sh <build dir> <C compiler> [flags] [link-only flags]
# (each a single word list, as the sanitizer builds need them).
set -euo pipefail
build="$1"
cc="$2"
read -r -a flags <<<"${3:-}"
read -r -a link_flags <<<"${4:-}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d /tmp/sorvane-install.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --component sorvane --prefix "$prefix" >/dev/null
header="$prefix/include/sorvane/sorvane.h"
lib="$(find "$prefix" -name libsorvane.so.1 -print -quit)"
[[ -f "$header" && -n "$lib" ]] || fail "header or library not installed"
libdir="$(dirname "$lib")"
for f in pkgconfig/sorvane.pc cmake/sorvane/sorvane-config.cmake cmake/sorvane/sorvane-config-version.cmake; do
  [[ -f "$libdir/$f" ]] || fail "$f not installed"
done

# The names in the header, in its order, and the dynamic symbols defined
# (the version node's own absolute symbol aside).
mapfile -t declared < <(grep -oE '^SORVANE_API [^(]*\bsorvane_[a-z0-9_]+\(' "$header" | grep -oE 'sorvane_[a-z0-9_]+\($' | tr -d '(')
((${#declared[@]} == 82)) || fail "the header declares ${#declared[@]} functions, not 82"
exported="$(nm -D --defined-only "$lib" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' | sort)"
diff <(printf '%s\n' "${declared[@]}" | sort) <(echo "$exported") >&2 ||
  fail "nm -D differs from the header (< header, > library)"

readelf -d "$lib" | grep -q 'Library soname: \[libsorvane.so.1\]' || fail "no SONAME libsorvane.so.1"
! readelf -d "$lib" | grep -q NODELETE || fail "the library is marked NODELETE"
! readelf -Ws "$lib" | grep -q UNIQUE || fail "STB_GNU_UNIQUE symbols keep the library loaded"

# With pkg-config.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
read -r -a pc_flags < <(pkg-config --cflags --libs sorvane)
# The .pc file and the header tell one version.
version="$(printf '#include <sorvane.h>\nSORVANE_VERSION_MAJOR SORVANE_VERSION_MINOR SORVANE_VERSION_PATCH\n' |
  "$cc" -E -P "${pc_flags[@]}" - | tail -n 1 | tr ' ' .)"
[[ "$(pkg-config --modversion sorvane)" == "$version" && "$version" == 1.* ]] ||
  fail "pkg-config says $(pkg-config --modversion sorvane), the header $version"
"$cc" -std=c11 -Wall -Wextra -pedantic -Werror "${flags[@]}" "$here/api_check.c" "${pc_flags[@]}" \
  "${link_flags[@]}" -Wl,-rpath,"$libdir" -o "$work/check_pkg_config"
mkdir "$work/scratch_pkg_config"
"$work/check_pkg_config" "$work/scratch_pkg_config" || fail "the pkg-config build failed its checks"

# With find_package.
cmake -S "$here" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_C_FLAGS="${flags[*]}" -DCMAKE_EXE_LINKER_FLAGS="${flags[*]} ${link_flags[*]}" >/dev/null
cmake --build "$work/consumer" >/dev/null
mkdir "$work/scratch_find_package"
"$work/consumer/api_check" "$work/scratch_find_package" || fail "the find_package build failed its checks"
echo "install check: passed"
