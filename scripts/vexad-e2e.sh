#!/usr/bin/env bash
# End-to-end checks of the real vexad binary.
#
#   scripts/vexad-e2e.sh no-display VEXAD
#       Without a display: the "Color EGA required" message and the closing
#       lines on standard output, exit code 0, and on standard error only
#       vexad's own line (no word from the Wayland library about
#       XDG_RUNTIME_DIR); other arguments change nothing; --help and
#       --version print their text and nothing else; a missing font: a clear
#       message and exit code 1.
#   scripts/vexad-e2e.sh xvfb VEXAD VEXAD_XSHOT
#       Under Xvfb (1280 x 800): the window shows the banner at position 0,
#       Right pans it, Left pans back, other keys are ignored, Esc ends it
#       with exit code 0 and the closing lines. Screenshots are checked pixel
#       by pixel against the picture (vexad_xshot --match) and kept in
#       $VEXAD_E2E_OUT (default: a temporary folder, printed). Then, on a
#       1024 x 768 and a 1920 x 1080 Xvfb, the full screen shows the banner
#       at position 0 and pans by whole picture pixels.
#       Exits 77 (skipped) when Xvfb or xdotool is missing.
set -u

# In a sanitizer build, leaks that SDL's system libraries (D-Bus, Mesa)
# keep at exit are none of vexad's: the unit tests check vexad's own code.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

mode=${1:-}
vexad=${2:-}
xshot=${3:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "vexad-e2e: $*"; }

[ -x "$vexad" ] || fail "no vexad binary at '$vexad'"
work=$(mktemp -d /tmp/vexad-e2e.XXXXXX)
out=${VEXAD_E2E_OUT:-$work}
mkdir -p "$out"

# What standard output must hold, in a UTF-8 locale: CP437 254 is "■".
closing=$'\xe2\x96\xa0 vexad, the wide advert screen of the vexline door suite\n\r\xe2\x96\xa0 vexline: the one-liner wall door for RemoteAccess BBSes\n\r\xe2\x96\xa0 Free software. Ask your sysop for the wall!\n\r\n'
message=$'\n\rColor EGA required for this Wide ANSI viewer\n\r\n'

same_file() { # FILE EXPECTED-TEXT
    printf '%s' "$2" > "$work/expected"
    cmp -s "$1" "$work/expected"
}

case "$mode" in
no-display)
    # Without DISPLAY and WAYLAND_DISPLAY SDL finds only its offscreen
    # driver here, which vexad does not take for a display. Where a DRM
    # device exists the KMS driver might open it: ask for X11 then.
    driver=()
    [ -e /dev/dri ] && driver=(SDL_VIDEODRIVER=x11)
    # No XDG_RUNTIME_DIR either (as over ssh or in a service).
    nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR "${driver[@]}"
        LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout 20 "$vexad")
    "${nodisplay[@]}" > "$work/nodisplay.out" 2> "$work/nodisplay.err"
    rc=$?
    [ $rc -eq 0 ] || fail "no display: exit code $rc, expected 0 ($(cat "$work/nodisplay.err"))"
    same_file "$work/nodisplay.out" "$message$closing" || {
        od -c "$work/nodisplay.out" | head -20 >&2
        fail "no display: standard output is not the message and the closing lines"
    }
    [ "$(wc -l < "$work/nodisplay.err")" -eq 1 ] && grep -q '^vexad: no display: ' "$work/nodisplay.err" ||
        fail "no display: standard error is not vexad's one line: $(cat "$work/nodisplay.err")"
    note "no display: message, closing lines, exit code 0; '$(cat "$work/nodisplay.err")' alone on standard error"

    # vexad takes no parameters: others are ignored.
    "${nodisplay[@]}" 1 /debug extra > "$work/args.out" 2> /dev/null
    rc=$?
    [ $rc -eq 0 ] && same_file "$work/args.out" "$message$closing" ||
        fail "arguments: exit code $rc or other output than without them"
    note "other arguments: ignored"

    # --help and --version: their text on standard output, nothing else.
    for opt in --help --version; do
        "${nodisplay[@]}" "$opt" > "$work/opt.out" 2> "$work/opt.err"
        rc=$?
        [ $rc -eq 0 ] || fail "$opt: exit code $rc, expected 0"
        [ -s "$work/opt.err" ] && fail "$opt: wrote to standard error: $(cat "$work/opt.err")"
        grep -q "Color EGA" "$work/opt.out" && fail "$opt: went on to the display test"
        case $opt in
        --help) head -1 "$work/opt.out" | grep -qx 'Usage: vexad \[--help | --version\]' ;;
        --version) [ "$(cat "$work/opt.out")" = "vexad 1.0" ] ;;
        esac || fail "$opt: unexpected text: $(cat "$work/opt.out")"
    done
    note "--help, --version: their text alone, exit code 0"

    # The ASCII locale gets a stand-in for the square.
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${driver[@]}" LANG=C LC_ALL=C \
        timeout 20 "$vexad" > "$work/nodisplay-c.out" 2>/dev/null
    head -c 50 "$work/nodisplay-c.out" | grep -q "Color EGA required" || fail "C locale: no message"
    grep -q '^\* vexad, the wide advert screen' "$work/nodisplay-c.out" || fail "C locale: no '* ' closing line"
    note "no display, C locale: '* ' for the square"

    # A font that is not there: a clear message, exit code 1, no crash.
    SDL_VIDEODRIVER=dummy VEXAD_FONT=/nonexistent/vexad-font.psf.gz timeout 20 "$vexad" \
        > "$work/nofont.out" 2> "$work/nofont.err"
    rc=$?
    [ $rc -eq 1 ] || fail "missing font: exit code $rc, expected 1"
    grep -q "cannot load the console font: /nonexistent/vexad-font.psf.gz: No such file or directory" "$work/nofont.err" \
        || fail "missing font: unclear message: $(cat "$work/nofont.err")"
    grep -q "VEXAD_FONT" "$work/nofont.err" || fail "missing font: the message does not name VEXAD_FONT"
    note "missing font: '$(head -1 "$work/nofont.err")', exit code 1"
    rm -rf "$work"
    echo "vexad-e2e: 5 passed, 0 failed"
    exit 0
    ;;
xvfb)
    command -v Xvfb > /dev/null || { echo "vexad-e2e: Xvfb is not installed (Debian xvfb): skipped"; exit 77; }
    command -v xdotool > /dev/null || { echo "vexad-e2e: xdotool is not installed: skipped"; exit 77; }
    [ -x "$xshot" ] || fail "no vexad_xshot binary at '$xshot'"
    ;;
*)
    echo "usage: $0 no-display VEXAD | xvfb VEXAD VEXAD_XSHOT" >&2
    exit 2
    ;;
esac

xvfb_pid=
vexad_pid=
cleanup() {
    [ -n "$vexad_pid" ] && kill "$vexad_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

# Starts Xvfb with a screen of $1 pixels; Xvfb picks a free display number
# and writes it to fd 3.
start_xvfb() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        sleep 0.05
    done
    [ -s "$work/display" ] || fail "Xvfb gave no display number"
    export DISPLAY=":$(head -1 "$work/display")"
}
start_xvfb 1280x800
unset WAYLAND_DISPLAY SDL_VIDEODRIVER VEXAD_WINDOW
note "Xvfb on $DISPLAY"

LANG=C.UTF-8 LC_ALL=C.UTF-8 "$vexad" > "$work/vexad.out" 2> "$work/vexad.err" &
vexad_pid=$!
started=$(date +%s%N)

# Screenshot N: waits until the screen shows the picture at one position and
# sets $pos to it.
shot() {
    local name=$1 tries=${2:-60} line
    for _ in $(seq "$tries"); do
        kill -0 "$vexad_pid" 2>/dev/null || fail "vexad ended early: $(cat "$work/vexad.err")"
        line=$("$xshot" "$out/$name.png" --match 2>&1 | tail -1)
        case "$line" in
        "position "*) pos=${line#position }; return 0 ;;
        esac
        sleep 0.1
    done
    fail "$name: the screen does not show the picture ($line)"
}
# Waits until two screenshots a little apart show the same position.
settled() {
    local name=$1 before
    shot "$name"
    for _ in $(seq 40); do
        before=$pos
        sleep 0.15
        shot "$name"
        [ "$pos" = "$before" ] && return 0
    done
    fail "$name: the picture does not come to rest"
}

shot start
[ "$pos" = 0 ] || fail "start: position $pos, expected 0"
xdotool search --classname vexad > /dev/null || fail "no window of class vexad"
note "window open; the banner at position 0 ($out/start.png)"

xdotool keydown Right
sleep 0.5
xdotool keyup Right
settled right
right=$pos
[ "$right" -gt 100 ] || fail "after Right: position $right, expected a pan to the right"
note "Right held 0.5 s: panned to position $right ($out/right.png)"

xdotool key a Up Down Return space
sleep 0.3
shot others
[ "$pos" = "$right" ] || fail "other keys moved the picture to $pos"
kill -0 "$vexad_pid" 2>/dev/null || fail "other keys ended vexad"
note "other keys ignored"

xdotool keydown Left
sleep 0.2
xdotool keyup Left
settled left
[ "$pos" -lt "$right" ] || fail "after Left: position $pos, expected less than $right"
note "Left held 0.2 s: back to position $pos ($out/left.png)"

elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
xdotool key Escape
for _ in $(seq 100); do
    kill -0 "$vexad_pid" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$vexad_pid" 2>/dev/null && fail "Esc did not end vexad"
wait "$vexad_pid"
rc=$?
vexad_pid=
[ $rc -eq 0 ] || fail "Esc: exit code $rc, expected 0"
same_file "$work/vexad.out" "$closing" || {
    od -c "$work/vexad.out" | head -20 >&2
    fail "Esc: standard output is not the closing lines"
}
note "Esc: exit code 0 and the closing lines (after ${elapsed_ms} ms)"

# A screen of another shape and size than the window vexad would open: an X
# server without a window manager keeps a window where it was put, so the
# full screen must be opened where the display is.
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
start_xvfb 1024x768
LANG=C.UTF-8 LC_ALL=C.UTF-8 "$vexad" > "$work/vexad.out" 2> "$work/vexad.err" &
vexad_pid=$!
shot start-1024x768
[ "$pos" = 0 ] || fail "1024 x 768: position $pos, expected 0"
note "1024 x 768: the whole banner on the screen ($out/start-1024x768.png)"
# At a scale of 1.6 the pan still moves by whole picture pixels: wherever it
# comes to rest, the screen is the picture at that position, pixel for pixel.
xdotool keydown Right
sleep 0.3
xdotool keyup Right
settled right-1024x768
[ "$pos" -gt 0 ] || fail "1024 x 768: no pan after Right"
note "1024 x 768: panned to position $pos, pixel for pixel ($out/right-1024x768.png)"

# 1920 x 1080, a scale of 2.7 (ten phases of the scaled picture): after a
# pan each way, where the picture comes to rest the screen is the picture at
# that position, pixel for pixel.
kill "$vexad_pid" 2>/dev/null
wait "$vexad_pid" 2>/dev/null
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
start_xvfb 1920x1080
LANG=C.UTF-8 LC_ALL=C.UTF-8 "$vexad" > "$work/vexad.out" 2> "$work/vexad.err" &
vexad_pid=$!
shot start-1920x1080
[ "$pos" = 0 ] || fail "1920 x 1080: position $pos, expected 0"
xdotool keydown Right
sleep 0.4
xdotool keyup Right
settled right-1920x1080
[ "$pos" -gt 0 ] || fail "1920 x 1080: no pan after Right"
xdotool keydown Left
sleep 0.15
xdotool keyup Left
settled left-1920x1080
note "1920 x 1080: the banner, a pan right and back, pixel for pixel ($out/left-1920x1080.png)"
[ "$out" = "$work" ] && note "screenshots in $out"
echo "vexad-e2e: 8 passed, 0 failed"
exit 0
