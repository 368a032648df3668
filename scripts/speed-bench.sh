#!/usr/bin/env bash
# The door's performance table: every figure of vexline against its anchor,
# measured in the same run on this machine (vexline_speed_bench, see
# bench/liner/speed_bench.cpp), printed as a Markdown table.
#
#   scripts/speed-bench.sh [BUILD_DIR] [RUNS] [IDLE_SECONDS]
#
# Defaults: the build directory "build", 20 runs per timed row, 60 seconds
# of waiting at the main menu. The build type should be an optimised one
# (RelWithDebInfo or Release). Takes about two minutes with the defaults.
set -eu
build=${1:-build}
runs=${2:-20}
idle=${3:-60}
cmake --build "$build" --target vexline_speed_bench > /dev/null
bench=$build/bench/liner/vexline_speed_bench
[ -x "$bench" ] || { echo "no $bench: libvterm is needed (Debian libvterm-dev)" >&2; exit 1; }
echo "$(nproc) cores, $(uname -r), build $(grep -m1 CMAKE_BUILD_TYPE: "$build/CMakeCache.txt" | cut -d= -f2)"
if ldd "$build/door/vexline" > /dev/null 2>&1; then link=dynamically; else link=statically; fi
echo "vexline: $link linked"
"$bench" "$runs" "$idle"
