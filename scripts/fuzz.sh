#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer,
# UndefinedBehaviorSanitizer) in build/fuzz and runs each for a bounded
# time, starting from its seed corpus in the tree.
#
#   scripts/fuzz.sh                  every target, 6 seconds each
#   scripts/fuzz.sh 600 showfile     one target for ten minutes
#   VEX_FUZZ_JOBS=8 scripts/fuzz.sh 3600 doorfiles   eight processes at once
#
# New inputs found go to build/fuzz/corpus/<target> (the tree's seeds stay
# as they are); a crash, a hang (over 10 s for one input) or a broken
# property leaves its input in build/fuzz/artifacts/ and makes the script
# fail. Reproduce one with build/fuzz/fuzz/fuzz_<target> <file>; once it is
# fixed, copy the file into fuzz/<target>/corpus/ as a regression input.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-6}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(localansi showfile dorinfo exitinfo doorfiles telnet utf8 brightcolour fossillink keydecode expandcommand ftnpacket history)
fi
jobs=${VEX_FUZZ_JOBS:-1}
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
root=$(pwd)
build=build/fuzz
# The targets work in a scratch directory of their own, so every path
# handed to them is absolute.
out="$root/$build"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is missing (Debian packages clang and libclang-rt-14-dev)" >&2
  exit 77
fi

echo "== fuzz build (clang, sanitizers)"
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_FUZZ=ON \
  -DVEX_TESTS=OFF -DVEX_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}" -j "$(nproc 2>/dev/null || echo 2)"

mkdir -p "$build/artifacts"
failed=()
for t in "${targets[@]}"; do
  corpus="$out/corpus/$t"
  mkdir -p "$corpus"
  echo "== fuzz $t: ${seconds}s"
  log="$out/artifacts/$t.log"
  if (cd "$out" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$out/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      "${parallel[@]}" -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" \
      "$corpus" "$root/fuzz/$t/corpus") >"$log" 2>&1; then
    grep -h -E "^stat::number_of_executed_units|^Done" "$log" | tail -1 || true
  else
    echo "fuzz.sh: $t failed; its log is $log:"
    grep -E "ERROR|runtime error|property|SUMMARY|Test unit written" "$log" | head -10 || true
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failing targets: ${failed[*]}"
  exit 1
fi
echo "== fuzzing found nothing"
