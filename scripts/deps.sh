#!/usr/bin/env bash
# Installs the Debian packages the station needs to build, run and test.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libqt6printsupport6 libgl-dev fonts-liberation poppler-utils
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
