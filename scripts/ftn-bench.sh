#!/usr/bin/env bash
# The inter-BBS wall's delivery time on the real engine: the end-to-end test
# tests/echo/echo_e2e_test.cpp (two BBSes on loopback with crashmail, binkd
# and a real vexline door each, the callers on sockets) run RUNS times; each
# run prints the time from the caller's saving Enter on A to the line on B's
# wall, and what the tosses and the poll took of it in the same run. The
# table gives the median and the range of every figure, and the time over
# poll + tosses against its goal of at most 50 ms.
#
#   scripts/ftn-bench.sh [BUILD_DIR] [RUNS]
#
# Defaults: the build directory "build", 10 runs (about 4 s each).
set -eu
build=${1:-build}
runs=${2:-10}
cmake --build "$build" --target echo_e2e_tests >/dev/null
test=$build/tests/echo/echo_e2e_tests
for tool in binkd crashmail; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null ||
    { echo "$tool is not installed (Debian package $tool)" >&2; exit 1; }
done
echo "$(nproc) cores, $(uname -r), build $(grep -m1 CMAKE_BUILD_TYPE: "$build/CMakeCache.txt" | cut -d= -f2), $runs runs"
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
for ((i = 1; i <= runs; i++)); do
  out=$("$test" 2>&1) || { echo "$out" | grep -v '^ % ' | tail -40 >&2; echo "run $i failed" >&2; exit 1; }
  echo "$out" | grep '^FIGURE ' >>"$figures"
done
label() {
  case $1 in
  save_to_wall_ms) echo "save on A to the line on B's wall" ;;
  poll_and_tosses_ms) echo "A's toss + B's poll of A + B's toss" ;;
  over_ms) echo "the time over poll and tosses (goal: at most 50 ms)" ;;
  door_packet_ms) echo "  of it: the saving Enter to the packet in A's inbound" ;;
  import_ms) echo "  of it: vexline-wall import-ftn on B" ;;
  toss_a_ms) echo "toss on A" ;;
  poll_ms) echo "poll of A from B" ;;
  toss_b_ms) echo "toss on B" ;;
  *) echo "$1" ;;
  esac
}
printf '| %-58s | %8s | %16s |\n' figure median range
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..60})" "$(printf -- '-%.0s' {1..10})" "$(printf -- '-%.0s' {1..18})"
for key in $(head -1 "$figures" | tr ' ' '\n' | sed -n 's/=.*//p'); do
  grep -o " $key=[0-9.]*" "$figures" | cut -d= -f2 | sort -n |
    awk -v name="$(label "$key")" '{ a[NR] = $1 }
      END { m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
            printf "| %-58s | %5.1f ms | %5.1f - %5.1f ms |\n", name, m, a[1], a[NR] }'
done
over=$(grep -o " over_ms=[0-9.-]*" "$figures" | cut -d= -f2 | sort -n | tail -1)
awk -v over="$over" 'BEGIN { printf "\ngoal %s: the most over poll and tosses %.1f ms, of at most 50 ms\n",
  over + 0 <= 50 ? "met" : "NOT met", over }'
