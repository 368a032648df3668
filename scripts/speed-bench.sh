#!/usr/bin/env bash
# The door's performance tables: every figure of vexline against its anchor,
# measured in the same run on this machine, printed as Markdown tables.
#   1. vexline_speed_bench (bench/liner/speed_bench.cpp): start to the main
#      screen, the help screen, peak memory, the menu's idle processor time,
#      key to echo.
#   2. vexline_scale_bench (bench/liner/scale_bench.cpp): N doors on one door
#      directory on loopback TCP, all saving at once, against N locked atomic
#      saves (N = 1, 16, 64, 256); one node on TCP against a Unix socket
#      pair; callgrind's instructions of a whole call.
#
#   scripts/speed-bench.sh [BUILD_DIR] [RUNS] [IDLE_SECONDS]
#
# Defaults: the build directory "build", 20 runs per timed row of the speed
# benchmark, 60 seconds of waiting at the main menu. The build type should be
# an optimised one (RelWithDebInfo or Release). Takes about ten minutes with
# the defaults. VEX_SCALE=0 leaves out the scale benchmark, VEX_SPEED=0 the
# speed benchmark; VEX_SCALE_COUNTS="1 16" measures other N.
set -eu
build=${1:-build}
runs=${2:-20}
idle=${3:-60}
cmake --build "$build" --target vexline_speed_bench vexline_scale_bench > /dev/null
echo "$(nproc) cores, $(uname -r), build $(grep -m1 CMAKE_BUILD_TYPE: "$build/CMakeCache.txt" | cut -d= -f2)"
if readelf -d "$build/door/vexline" 2>/dev/null | grep -q "(NEEDED)"; then link=dynamically; else link=statically; fi
if readelf -p .comment "$build/door/vexline" 2>/dev/null | grep -q "Linker: .*LLD"; then
  link="$link, with lld in the order of liner/vexline.order"
fi
echo "vexline: $link linked"
for bench in vexline_scale_bench vexline_speed_bench; do
  [ -x "$build/bench/liner/$bench" ] || { echo "no $build/bench/liner/$bench: libvterm is needed (Debian libvterm-dev)" >&2; exit 1; }
done
# The speed benchmark first: the scale benchmark's thousands of flushed
# saves keep the disk busy for a while after it ends.
if [ "${VEX_SPEED:-1}" != 0 ]; then
  "$build/bench/liner/vexline_speed_bench" "$runs" "$idle"
  echo
fi
if [ "${VEX_SCALE:-1}" != 0 ]; then
  # shellcheck disable=SC2086
  "$build/bench/liner/vexline_scale_bench" ${VEX_SCALE_COUNTS:-}
fi
