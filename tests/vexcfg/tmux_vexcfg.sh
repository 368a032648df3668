#!/bin/sh
# vexcfg on a real terminal: runs the program under tmux, looks at the screen
# it shows, edits "Newline text" with typed keys and checks vexline.cfg.
# Usage: tmux_vexcfg.sh path/to/vexcfg. Exit 77 (skipped) without tmux.
set -u
VEXCFG=$(realpath "$1")
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed: skipped"; exit 77; }
# The screen is UTF-8 (grep must read it so); tmux needs a terminal type
# for its client even when the test runs without one.
export LC_ALL=C.UTF-8
export TERM="${TERM:-xterm}"
[ "$TERM" = dumb ] && export TERM=xterm

. "$(dirname "$0")/../e2e/own_dirs.sh"
vex_own_dirs vexcfg
WORK=$work
RUN=0
SOCK=vexcfg-test-$$-$RUN
tmx() { tmux -u -L "$SOCK" "$@"; }
cleanup() { tmx kill-server >/dev/null 2>&1; rm -rf "$WORK"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- screen:"; tmx capture-pane -p 2>/dev/null; exit 1; }

# Waits up to 5 seconds for the pane to show a text (fixed string).
wait_for() {
    i=0
    while [ $i -lt 50 ]; do
        tmx capture-pane -p 2>/dev/null | grep -qF -- "$1" && return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

# Each run gets a server of its own: a killed server takes a moment to go,
# and a new session on its socket would meet it still dying.
# start [TERM]: the program on a terminal of that type (the default: tmux's).
start() {
    tmx kill-server >/dev/null 2>&1
    RUN=$((RUN + 1))
    SOCK=vexcfg-test-$$-$RUN
    env=
    [ $# -gt 0 ] && env="TERM=$1 "
    tmx new-session -d -x 80 -y 25 -c "$WORK" \
        "$env'$VEXCFG'; echo \"EXIT=\$?\"; sleep 30" || fail "tmux did not start"
}

# --- a first start: the form, its colours and box characters -----------------
start
wait_for "Seventh option" || fail "the form did not appear"
SCREEN=$(tmx capture-pane -p)
for text in "Newline text:" "Positions:" "Macros on/off" "Max. numbers" "XPOS YPOS" \
    "[ESC=QUiT/SÆVE]" "[◄ ►=CHÆNGE POS]" "[SPACE═TφGGLE" "vexcfg"; do
    echo "$SCREEN" | grep -qF -- "$text" || fail "no \"$text\" on the screen"
done
echo "$SCREEN" | sed -n 3p | grep -q "^╒═*╡.*╞═*╕$" || fail "top frame line"
echo "$SCREEN" | sed -n 5p | grep -q "^╞═*╡$" || fail "double rule"
echo "$SCREEN" | sed -n 22p | grep -q "^╘══.*╛$" || fail "bottom frame line"
echo "$SCREEN" | sed -n 6p | grep -q "^│ Newline text:   ··················" || fail "text field"
[ -f "$WORK/vexline.cfg" ] || fail "vexline.cfg not created"
[ "$(od -An -v -tx1 "$WORK/vexline.cfg" | tr -d ' \n')" = "$(printf '%0418d' 0)" ] ||
    fail "a first start does not write 209 zero bytes"

# Colours as the terminal shows them: frame dark grey (90), first letters
# white (97), the rest light grey (37), headings light green (92), colons
# dark green (32).
COLOURS=$(tmx capture-pane -p -e)
echo "$COLOURS" | sed -n 3p | grep -q "$(printf '\033')\[90m╒" || fail "frame colour"
echo "$COLOURS" | sed -n 6p | grep -q "$(printf '\033')\[97mN$(printf '\033')\[37mewline text$(printf '\033')\[32m:" ||
    fail "label colours"
echo "$COLOURS" | sed -n 6p | grep -q "$(printf '\033')\[92mPositions$(printf '\033')\[32m:" ||
    fail "heading colours"

# --- a text typed into "Newline text", Enter, then Esc ----------------------
tmx send-keys "Hello vexline"
wait_for "│ Newline text:   Hello vexline" || fail "typed text not shown"
row=$(tmx display-message -p '#{cursor_y}')
tmx send-keys Enter
# Enter takes the text: the cursor goes on to the next field.
i=0
while [ "$(tmx display-message -p '#{cursor_y}')" = "$row" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
[ "$(tmx display-message -p '#{cursor_y}')" != "$row" ] || fail "Enter did not go on to the next field"
tmx send-keys Escape
wait_for "EXIT=0" || fail "vexcfg did not end with exit code 0"
tmx capture-pane -p | grep -qF "■ vexcfg 1.0" || fail "no closing lines"
BYTES=$(head -c 14 "$WORK/vexline.cfg" | od -An -v -tx1 | tr -d ' \n')
[ "$BYTES" = "0d48656c6c6f207665786c696e65" ] || fail "vexline.cfg starts with $BYTES"
[ "$(wc -c <"$WORK/vexline.cfg")" -eq 209 ] || fail "vexline.cfg is not 209 bytes"

# --- terminals without colours: the dark grey frame and dots stay visible ----
for type in vt100 vt220 xterm-mono; do
    rm -f "$WORK/vexline.cfg"
    start $type
    wait_for "Seventh option" || fail "$type: the form did not appear"
    SCREEN=$(tmx capture-pane -p)
    echo "$SCREEN" | sed -n 3p | grep -q "^╒═*╡ vexcfg.*╞═*╕$" || fail "$type: top frame line"
    echo "$SCREEN" | sed -n 22p | grep -q "^╘══\[ESC=QUiT/SÆVE\].*\[ENTER=NEXT FiELD\]═*╛$" ||
        fail "$type: bottom frame line"
    echo "$SCREEN" | sed -n 13p | grep -q "^│ *Fifth option *0·   0·    │$" || fail "$type: frame sides"
    # The active field's dark grey dots, plain beside the bold white dots of
    # the others.
    COLOURS=$(tmx capture-pane -p -e)
    echo "$COLOURS" | sed -n 6p | grep -q "··················" || fail "$type: active field's dots"
    echo "$COLOURS" | sed -n 7p | grep -q "$(printf '\033')\[1m··················" ||
        fail "$type: bold dots of the other fields"
    tmx send-keys Escape
    wait_for "EXIT=0" || fail "$type: vexcfg did not end with exit code 0"
done

# --- a short vexline.cfg: the run-time error report on the terminal ---------
head -c 100 /dev/zero >"$WORK/vexline.cfg"
start
wait_for "EXIT=100" || fail "a short file does not end with exit code 100"
tmx capture-pane -p | grep -q "^Runtime error 100 at [0-9A-F]\{4\}:[0-9A-F]\{4\}\.$" ||
    fail "no run-time error report"

# --- the terminal goes away: vexcfg ends instead of waiting for ever --------
rm -f "$WORK/vexline.cfg"
start
wait_for "Seventh option" || fail "the form did not appear"
SHELL_PID=$(tmx display-message -p '#{pane_pid}')
PID=$(pgrep -P "$SHELL_PID" | head -n 1)
[ -n "$PID" ] || fail "vexcfg process not found"
tmx kill-server >/dev/null 2>&1
i=0
while kill -0 "$PID" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$PID" 2>/dev/null && { kill "$PID"; echo "FAIL: vexcfg outlived its terminal"; exit 1; }

echo "vexcfg under tmux: all checks passed"
exit 0
