#!/usr/bin/env bash
# Builds everything and runs every test: a build with warnings as errors,
# a check of the source formatting, a build of the programs with CMake's
# default generator that is installed into a scratch directory, a build with
# AddressSanitizer and UndefinedBehaviorSanitizer that runs the unit tests,
# and last the fuzz targets built with clang, each run for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
vex_install_deps "${VEX_RUNTIME_PACKAGES[@]}" "${VEX_TEST_PACKAGES[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

echo "== formatting"
scripts/check-format.sh

echo "== build (warnings are errors)"
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_WERROR=ON >/dev/null
cmake --build build/ci -j "$jobs"
echo "== tests"
ctest --test-dir build/ci --output-on-failure -j "$jobs" --timeout 300

echo "== default generator build and cmake --install"
scripts/check-install.sh "$jobs"

echo "== sanitizer build and unit tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEX_WERROR=ON -DVEX_SANITIZE=ON \
  -DVEX_BENCH=OFF >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 300 -LE 'e2e|tmux|xvfb'
echo "== fuzzing (each target a few seconds)"
scripts/fuzz.sh "${VEX_FUZZ_SECONDS:-6}"
echo "== all tests passed"
