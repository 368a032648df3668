#!/usr/bin/env bash
# The wall's history against its anchors, measured in the same run on this
# machine (vexline_history_bench, see bench/liner/history_bench.cpp), printed
# as a Markdown table.
#
#   scripts/history-bench.sh [BUILD_DIR] [RUNS] [LINES]
#
# Defaults: the build directory "build", 20 door starts per row, a history
# of 1 000 000 lines (about 195 MB in the system's temporary directory while
# it runs). The build type should be an optimised one.
set -eu
build=${1:-build}
runs=${2:-20}
lines=${3:-1000000}
cmake --build "$build" --target vexline_history_bench > /dev/null
bench=$build/bench/liner/vexline_history_bench
[ -x "$bench" ] || { echo "no $bench: libvterm is needed (Debian libvterm-dev)" >&2; exit 1; }
echo "$(nproc) cores, $(uname -r), build $(grep -m1 CMAKE_BUILD_TYPE: "$build/CMakeCache.txt" | cut -d= -f2), $(df -T "${TMPDIR:-/tmp}" | awk 'NR==2 {print $2}') under ${TMPDIR:-/tmp}"
"$bench" "$runs" "$lines"
