#!/usr/bin/env bash
# Installs every Debian package that building and testing Talvex needs.
# Debian's archive is the only source: nothing is downloaded from anywhere else.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libssl-dev libjsoncpp-dev
  libboost-dev libwebsocketpp-dev libhidapi-dev
  libtinyxml2-dev libminizip-dev libcpp-httplib-dev
  clang libclang-rt-14-dev libudev-dev
  libpulse-dev pulseaudio libmpg123-dev
  libsystemd-dev dbus-daemon
  duktape-dev
  chromium-headless-shell libnss3-tools
  libpng-dev libjpeg-dev
  libx11-dev libxtst-dev libxext-dev libxi-dev libxfixes-dev libxkbcommon-dev xvfb
  libcairo2-dev libpango1.0-dev fonts-noto-cjk fonts-noto-core
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
