#!/usr/bin/env bash
# vexad's frame benchmark under Xvfb: CPU per frame and the spread of the
# frame intervals over 1000 frames: vexad's own choice (the software way to
# the screen, as Xvfb has no GPU), then the GPU way forced on Mesa's llvmpipe
# and on SDL's software renderer, for comparison.
#
#   scripts/vexad-bench.sh [BUILD_DIR] [WIDTHxHEIGHT]     (default build, 1280x800)
#
# Full screen on Xvfb's screen of that size, panning all the time (a user
# holding an arrow key, turning at the ends), after 35 frames to settle.
set -eu
build=${1:-build}
size=${2:-1280x800}
bench=$build/bench/vexad/vexad_bench
[ -x "$bench" ] || { echo "no $bench: build the target vexad_bench first" >&2; exit 1; }
command -v Xvfb > /dev/null || { echo "Xvfb is not installed (Debian xvfb)" >&2; exit 1; }

work=$(mktemp -d /tmp/vexad-bench.XXXXXX)
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"
unset SDL_VIDEODRIVER VEXAD_WINDOW

echo "Xvfb $size on $DISPLAY, $(nproc) cores"
"$bench" --frames 1001 --server-pid "$xvfb"
VEXAD_RENDER=gpu "$bench" --frames 1001 --server-pid "$xvfb"
VEXAD_RENDER=gpu SDL_RENDER_DRIVER=software "$bench" --frames 1001 --server-pid "$xvfb"
