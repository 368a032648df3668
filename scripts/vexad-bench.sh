#!/usr/bin/env bash
# vexad's benchmark under Xvfb: vexad against its two reference clients, in
# the same run, at each screen size.
#
#   scripts/vexad-bench.sh [BUILD_DIR] [WIDTHxHEIGHT...]   (default build, 640x400 1920x1080)
#
# Environment: ROUNDS (default 3), FRAMES (default 1001: 1000 intervals),
# VEXAD_BENCH_GPU=1 (also vexad through an SDL renderer: OpenGL on Mesa's
# llvmpipe, and SDL's software renderer, to show why vexad draws itself
# where no GPU is).
#
# For each size one Xvfb runs full screen at that size, and each round runs,
# one after the other (the order turning round by round):
#   ref-pace  vexad_ref_pace: keeps vexad's frame clock, draws nothing
#   ref-copy  vexad_ref_copy: copies a full ready frame into the window
#             surface each frame and shows it
#   vexad     vexad_bench: vexad's own frame loop, drifting at 3 pixels a
#             frame (a new position every frame)
#   vexad-bin the real vexad binary in its drift (after its 10 s standing
#             still), its CPU and Xvfb's watched from outside
# Beside ref-copy and vexad runs a windowless vexad_ref_pace ("pace@..."),
# so that each pacing share is set against the clock's own share at the
# same moments of the machine (a shared machine's noise changes from one
# minute to the next far more than the clients differ).
# CPU is the process's CPU clock (user + system, all threads: the figure of
# /proc/PID/stat at full resolution) over the measured frames, for the
# client and for Xvfb. The table gives the medians over the rounds, and the
# ratios taken within each round and then their median.
set -eu
build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(640x400 1920x1080)
rounds=${ROUNDS:-3}
frames=${FRAMES:-1001}
bin=$build/bench/vexad
for b in vexad_bench vexad_ref_copy vexad_ref_pace vexad_cpuwatch; do
    [ -x "$bin/$b" ] || { echo "no $bin/$b: build the benchmarks first (VEX_BENCH=ON)" >&2; exit 1; }
done
vexad=$build/vexad/vexad
[ -x "$vexad" ] || { echo "no $vexad: build vexad first" >&2; exit 1; }
command -v Xvfb > /dev/null || { echo "Xvfb is not installed (Debian xvfb)" >&2; exit 1; }

work=$(mktemp -d /tmp/vexad-bench.XXXXXX)
xvfb=
program=
cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
unset SDL_VIDEODRIVER VEXAD_WINDOW VEXAD_RENDER WAYLAND_DISPLAY
seconds=$(awk -v f="$frames" 'BEGIN { printf "%.3f", f / 70 }')

# One measured run: the client's lines go to the screen, its RESULT line,
# marked with the round, to the results.
record() { # ROUND COMMAND...
    local round=$1
    shift
    "$@" > "$work/run.out" || { cat "$work/run.out"; echo "failed: $*" >&2; exit 1; }
    grep -v '^RESULT ' "$work/run.out" | sed 's/^/  /'
    grep '^RESULT ' "$work/run.out" | sed "s/^RESULT /RESULT round=$round /" >> "$work/results"
}

# A measured run with the clock alone beside it, over the same frames.
with_pace() { # ROUND NAME COMMAND...
    local round=$1 name=$2 pace
    shift 2
    (sleep 0.3; exec "$bin/vexad_ref_pace" --beside --frames "$frames") > "$work/pace.out" &
    pace=$!
    record "$round" "$@"
    wait "$pace" || { cat "$work/pace.out"; echo "failed: vexad_ref_pace --beside" >&2; exit 1; }
    grep ' intervals at ' "$work/pace.out" | sed "s/^ */  pace@$name: /"
    grep '^RESULT ' "$work/pace.out" |
        sed "s/^RESULT /RESULT round=$round /; s/client=ref-pace-beside/client=pace@$name/; s/size=0x0/size=$size/" \
        >> "$work/results"
}

run_client() { # ROUND NAME
    case "$2" in
    ref-pace) record "$1" "$bin/vexad_ref_pace" --frames "$frames" --server-pid "$xvfb" ;;
    ref-copy) with_pace "$1" ref-copy "$bin/vexad_ref_copy" --frames "$frames" --server-pid "$xvfb" ;;
    vexad) with_pace "$1" vexad "$bin/vexad_bench" --frames "$frames" --server-pid "$xvfb" ;;
    vexad-bin)
        LANG=C.UTF-8 "$vexad" > /dev/null 2> "$work/vexad.err" &
        program=$!
        sleep 11 # 700 frames standing still, then the drift
        record "$1" "$bin/vexad_cpuwatch" --pid "$program" --server-pid "$xvfb" \
            --seconds "$seconds" vexad-bin "$size"
        kill "$program" 2>/dev/null
        wait "$program" 2>/dev/null || true
        program=
        ;;
    esac
}

echo "vexad benchmark: $(nproc) cores, $rounds rounds of $frames frames, $(date -u +%Y-%m-%d)"
for size in "${sizes[@]}"; do
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
    export DISPLAY=":$(head -1 "$work/display")"
    echo "== Xvfb $size on $DISPLAY"
    clients=(ref-pace ref-copy vexad vexad-bin)
    for round in $(seq "$rounds"); do
        echo "-- round $round"
        for i in "${!clients[@]}"; do
            run_client "$round" "${clients[$(( (i + round - 1) % ${#clients[@]} ))]}"
        done
    done
    if [ "${VEXAD_BENCH_GPU:-0}" = 1 ]; then
        echo "-- vexad through an SDL renderer"
        VEXAD_RENDER=gpu record gpu "$bin/vexad_bench" --frames "$frames" --server-pid "$xvfb"
        VEXAD_RENDER=gpu SDL_RENDER_DRIVER=software \
            record gpu "$bin/vexad_bench" --frames "$frames" --server-pid "$xvfb"
    fi
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null || true
    xvfb=
done

# The table. mawk has no sort: medians by insertion sort.
echo
awk '
function field(name,   i, kv) {
    for (i = 1; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
    return ""
}
function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    if (n == 0) return ""
    for (i = 2; i <= n; ++i) { t = a[i] + 0; for (j = i - 1; j >= 1 && a[j] + 0 > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function add(key, value) { if (value != "" && value != "-") all[key] = all[key] " " value }
function show(v, f) { return v == "" ? "-" : sprintf(f, v) }
/^RESULT / {
    r = field("round"); c = field("client"); s = field("size")
    if (!(s in seen)) { seen[s] = 1; order[++nsizes] = s }
    if (r == "gpu") { c = c "/" (++gpu[s]); r = 0 }
    if (!((s, c) in known)) { known[s, c] = 1; clients[s] = clients[s] " " c }
    cpu[s, c, r] = field("client_pct"); srv[s, c, r] = field("server_pct")
    within[s, c, r] = field("within1"); handed[s, c, r] = field("handed1")
    add(s SUBSEP c SUBSEP "cpu", cpu[s, c, r]); add(s SUBSEP c SUBSEP "srv", srv[s, c, r])
    if (srv[s, c, r] != "-") add(s SUBSEP c SUBSEP "sum", cpu[s, c, r] + srv[s, c, r])
    add(s SUBSEP c SUBSEP "within", within[s, c, r]); add(s SUBSEP c SUBSEP "handed", handed[s, c, r])
    add(s SUBSEP c SUBSEP "us", field("client_us")); add(s SUBSEP c SUBSEP "mb", field("bytes") / 1e6)
    if (r > 0) rounds[r] = 1
}
# The median over the rounds of A - B (Op "-") or A / B (Op "/") for a figure.
function paired(s, a, b, what, op,   r, list, x, y) {
    list = ""
    for (r in rounds) {
        if (!((s, a, r) in cpu) || !((s, b, r) in cpu)) continue
        if (what == "cpu") { x = cpu[s, a, r]; y = cpu[s, b, r] }
        else if (what == "sum") { x = cpu[s, a, r] + srv[s, a, r]; y = cpu[s, b, r] + srv[s, b, r] }
        else if (what == "within") { x = within[s, a, r]; y = within[s, b, r] }
        else { x = handed[s, a, r]; y = handed[s, b, r] }
        if (x == "-" || y == "-") continue
        if (op == "/") { if (y > 0) list = list " " x / y } else list = list " " x - y
    }
    return median(list)
}
END {
    printf "%-9s %-14s %8s %7s %9s %9s %8s %8s %7s\n", "size", "client", "client%", "Xvfb%", "together%", "us/frame", "shown1%", "handed1%", "MB/fr"
    for (k = 1; k <= nsizes; ++k) {
        s = order[k]; n = split(clients[s], cs, " ")
        for (i = 1; i <= n; ++i) {
            c = cs[i]
            printf "%-9s %-14s %8s %7s %9s %9s %8s %8s %7s\n", s, c, show(median(all[s, c, "cpu"]), "%.2f"), show(median(all[s, c, "srv"]), "%.2f"), show(median(all[s, c, "sum"]), "%.2f"), show(median(all[s, c, "us"]), "%.1f"), show(median(all[s, c, "within"]), "%.1f"), show(median(all[s, c, "handed"]), "%.1f"), show(median(all[s, c, "mb"]), "%.2f")
        }
    }
    print ""
    print "Within each round, median over the rounds (targets: CPU at most 1.00 x ref-copy; with Xvfb"
    print "at most 1.10 x; intervals within 1 % at least the share of the clock alone beside it):"
    for (k = 1; k <= nsizes; ++k) {
        s = order[k]
        for (v = 1; v <= 2; ++v) {
            c = v == 1 ? "vexad" : "vexad-bin"
            x = paired(s, c, "ref-copy", "cpu", "/"); if (x == "") continue
            printf "%-9s %-10s CPU %.2f x ref-copy, with Xvfb %.2f x\n", s, c, x, paired(s, c, "ref-copy", "sum", "/")
        }
        for (v = 1; v <= 2; ++v) {
            c = v == 1 ? "vexad" : "ref-copy"
            x = paired(s, c, "pace@" c, "within", "-"); if (x == "") continue
            printf "%-9s %-10s within 1 %%: shown %+.1f points, handed over %+.1f points against the clock beside it\n", s, c, x, paired(s, c, "pace@" c, "handed", "-")
        }
    }
}' "$work/results"
