#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmark need,
# only those that are missing. Run as root on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libboost-dev libboost-regex-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev libgif-dev libtiff-dev
  libdeflate-dev libgtk-3-dev
  libgtest-dev
  xvfb xauth xdotool x11-utils strace
  libfast-float-dev libdragonbox-dev
  rapidjson-dev libcjson-dev libsimdjson-dev
  python3 python3-pil icoutils imagemagick
  util-linux time
  clang libclang-rt-14-dev
)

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
