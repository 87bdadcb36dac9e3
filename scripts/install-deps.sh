#!/usr/bin/env bash
# Installs the Debian 12 packages the viewer needs to build, run and test.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-14 clang-format-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libglib2.0-dev libgtk2.0-dev libre2-dev libcurl4-openssl-dev libssl-dev libcpp-httplib-dev
  nlohmann-json3-dev libmicrohttpd-dev
  xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
