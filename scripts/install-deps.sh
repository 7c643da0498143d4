#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are
# missing. Run as root on Debian 12.
#   install-deps.sh          everything: build, tests, sanitizers, benchmarks
#   install-deps.sh --build  only what builds the program and the libraries
set -euo pipefail

# Compiler, CMake and the libraries the program and the libraries link.
build_packages=(
  build-essential cmake ninja-build pkg-config
  libboost-dev libboost-regex-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev libgif-dev libtiff-dev
  libdeflate-dev libgtk-3-dev libfast-float-dev libdragonbox-dev
)
# The tests and their outside judges, the sanitizer build and the
# benchmark's peers.
full_packages=(
  libgtest-dev
  xvfb xauth xdotool x11-utils strace
  rapidjson-dev libcjson-dev libsimdjson-dev
  python3 python3-pil icoutils imagemagick
  util-linux time
  clang libclang-rt-14-dev
)

case "${1:-}" in
  "") packages=("${build_packages[@]}" "${full_packages[@]}") ;;
  --build) packages=("${build_packages[@]}") ;;
  *) echo "usage: $0 [--build]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
