#!/usr/bin/env bash
# Pictures of the cashier's sale screen over a sample document, with touch
# panels and with the keyboard's key names, each on a virtual X display
# (Xvfb) of 640x480, 800x600, 1024x768 and 1280x1024.
#
#   tools/cashier_screens.sh BIN_FOLDER PICTURE_FOLDER
#
# BIN_FOLDER holds cashier_screen_pictures and the emulated drivers (the
# build's bin folder); the pictures go to PICTURE_FOLDER as
# cashier-WxH-panels.png and cashier-WxH-keys.png. Fails when a form is not
# at the top left corner or not of the size the screen asks for: its own size
# on a screen of exactly 800x600 or 1024x768, 640x480 on every other screen.
# Ends with 77 (skipped) when Xvfb is not installed (scripts/deps.sh).
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_FOLDER PICTURE_FOLDER" >&2
  exit 2
fi
bin=$1
out=$2
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed (scripts/deps.sh)" >&2
  exit 77
fi
mkdir -p "$out"
work=$(mktemp -d)
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

failed=0
for screen in 640x480 800x600 1024x768 1280x1024; do
  case $screen in
    800x600 | 1024x768) expected=$screen ;;
    *) expected=640x480 ;;
  esac
  # The server picks a free display itself and writes its number.
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 150); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start for $screen" >&2
    exit 1
  fi
  display=":$(head -n1 "$work/display")"
  for kind in panels keys; do
    picture="$out/cashier-$screen-$kind.png"
    rm -f "$picture"
    status=0
    report=$(DISPLAY=$display QT_QPA_PLATFORM=xcb "$bin/cashier_screen_pictures" "--$kind" "$picture" "$bin") ||
      status=$?
    echo "$screen $kind: $report"
    if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
      echo "  no picture (exit $status)" >&2
      failed=1
    fi
    if [ "$report" != "form $expected+0+0 screen $screen" ]; then
      echo "  the form breaks the screen rule: expected $expected at 0,0" >&2
      failed=1
    fi
    [ -s "$picture" ] || { echo "  $picture is missing" >&2; failed=1; }
  done
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
done
exit $failed
