#!/usr/bin/env bash
# Installs what is missing, builds the station, makes the station folder with
# the emulated devices once, and starts the station there.
#
#   scripts/run.sh [STATION_FOLDER]     (default: station-folder/ here)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the run needs; the tests are built by scripts/test.sh.
cmake --build build -j "$(nproc)" --target station_run

station="${1:-$PWD/station-folder}"
if [ ! -e "$station/POS.dat" ]; then
  build/bin/make_station "$station"
fi

# Without a display the station runs offscreen: devices, FIFOs and files work,
# nothing is shown.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display; the station runs offscreen (Ctrl+C or SIGTERM stops it)"
  export QT_QPA_PLATFORM=offscreen
fi
# The start screen's place at the top left corner needs X11: under Wayland
# the station runs through XWayland.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=xcb
fi
echo "run.sh: station folder $station"
POS_PROGRAM_FOLDER="$station" exec build/bin/pos
