#!/usr/bin/env bash
# Builds the station and runs every test: once in a normal build, once built
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
# Tests on a real X display (Xvfb) wait for a busy X server in their own
# time; one that failed under the full parallel load runs once more alone.
run_tests() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure ||
    ctest --test-dir "$1" --rerun-failed --output-on-failure
}
run_tests build

# The suppressions of one-time allocations inside the libraries (never our
# own code), also for the programs the tests start.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPOS_SANITIZE=ON -DPOS_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
run_tests build-asan
