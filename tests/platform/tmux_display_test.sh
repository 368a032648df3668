#!/bin/bash
# The local screen on a real terminal: runs vidshow in a detached tmux
# session of 80 x 25, once with TERM=screen and once with TERM=xterm-256color,
# checks with capture-pane that the frame and the coloured characters appear
# in their colours, and that keys sent with send-keys arrive as PC key words.
#
# Usage: tmux_display_test.sh path/to/vidshow
# Exit code 77 (skipped) when tmux is not installed.
set -u

VIDSHOW=${1:?usage: $0 path/to/vidshow}
command -v tmux >/dev/null 2>&1 || {
    echo "tmux is not installed: skipped"
    exit 77
}

. "$(dirname "$0")/../e2e/own_dirs.sh"
vex_own_dirs display
WORK=$work
SOCK=$WORK/sock
trap 'tmux -S "$SOCK" kill-server >/dev/null 2>&1; rm -rf "$WORK"' EXIT
FAILS=0

fail() {
    echo "FAIL [$TERM_NAME]: $*"
    FAILS=$((FAILS + 1))
}

tm() { tmux -u -S "$SOCK" "$@"; }

# Waits until the log has at least $1 lines (at most 5 seconds).
wait_lines() {
    for _ in $(seq 50); do
        [ -f "$LOG" ] && [ "$(wc -l <"$LOG")" -ge "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# The colours of the first cell on screen line $1 (1-based) that starts with
# $2, from the escape sequences of capture-pane -e, as "fg bg blink" in the
# terminal's colour numbers (0-15; 8-15 bright; -1 the terminal's default).
cell_colours() {
    LC_ALL=C awk -v row="$1" -v target="$2" '
    function sgr(params,    n, p, i) {
        n = split(params, p, ";")
        if (n == 0) { n = 1; p[1] = 0 }
        for (i = 1; i <= n; i++) {
            c = p[i] + 0
            if (c == 0) { fg = -1; bg = -1; bold = 0; blink = 0 }
            else if (c == 1) bold = 1
            else if (c == 22) bold = 0
            else if (c == 5) blink = 1
            else if (c == 25) blink = 0
            else if (c >= 30 && c <= 37) fg = c - 30
            else if (c == 39) fg = -1
            else if (c >= 90 && c <= 97) fg = c - 90 + 8
            else if (c >= 40 && c <= 47) bg = c - 40
            else if (c == 49) bg = -1
            else if (c >= 100 && c <= 107) bg = c - 100 + 8
            else if ((c == 38 || c == 48) && p[i + 1] == 5) {
                if (c == 38) fg = p[i + 2] + 0; else bg = p[i + 2] + 0
                i += 2
            }
        }
    }
    BEGIN { fg = -1; bg = -1; bold = 0; blink = 0; esc = sprintf("%c", 27) }
    {
        line = $0
        while (length(line) > 0) {
            if (substr(line, 1, 2) == esc "[" && match(line, /^\033\[[0-9;]*m/)) {
                sgr(substr(line, 3, RLENGTH - 3))
                line = substr(line, RLENGTH + 1)
                continue
            }
            if (NR == row && substr(line, 1, length(target)) == target) {
                f = fg
                if (bold && f >= 0 && f < 8) f += 8 # bold shows bright on 8-colour terminals
                print f, bg, blink
                exit
            }
            line = substr(line, 2)
        }
    }' "$CAPTURE"
}

expect_colours() { # row char expected what
    local got
    got=$(cell_colours "$1" "$2")
    [ "$got" = "$3" ] || fail "$4: colours '$got', expected '$3'"
}

run_under() {
    TERM_NAME=$1
    LOG=$WORK/keys.$TERM_NAME.log
    CAPTURE=$WORK/screen.$TERM_NAME.txt
    rm -f "$LOG"
    printf 'set -g default-terminal "%s"\nset -g exit-empty off\n' "$TERM_NAME" >"$WORK/tmux.conf"
    tm -f "$WORK/tmux.conf" new-session -d -s vid -x 80 -y 25 "'$VIDSHOW' '$LOG'; sleep 30"
    if ! wait_lines 1; then
        fail "vidshow did not start"
        tm kill-server >/dev/null 2>&1
        return
    fi
    [ "$(head -1 "$LOG")" = "ready $TERM_NAME" ] || fail "vidshow started as '$(head -1 "$LOG")'"

    # The five keys the sysop uses most, then the screen. Each key is sent
    # once the one before has arrived, so that tmux never joins two.
    local keys=(F1 S-F1 C-F1 M-j PPage)
    local want=(3B00 5400 5E00 2400 4900)
    local sent=1
    for k in "${keys[@]}"; do
        tm send-keys -t vid "$k"
        sent=$((sent + 1))
        wait_lines $sent || fail "$k did not arrive"
    done
    # The screen has the keys when row 20 shows them all.
    for _ in $(seq 50); do
        [ "$(tm capture-pane -p -t vid | sed -n 21p)" = "Keys: ${want[*]}" ] && break
        sleep 0.1
    done

    tm capture-pane -p -e -t vid >"$CAPTURE"
    local plain
    plain=$(tm capture-pane -p -t vid)
    local top
    top=$(sed -n 3p <<<"$plain")
    [ "$top" = "          ╔$(printf '═%.0s' $(seq 38))╗" ] || fail "frame top line is '$top'"
    [ "$(sed -n 5p <<<"$plain")" = "          ║   Local display test                 ║" ] ||
        fail "frame middle line is '$(sed -n 5p <<<"$plain")'"
    [ "$(sed -n 8p <<<"$plain")" = "          ╚$(printf '═%.0s' $(seq 38))╝" ] || fail "frame bottom line"
    [ "$(sed -n 11p <<<"$plain")" = "          RGWB░▒▓█" ] || fail "coloured characters: '$(sed -n 11p <<<"$plain")'"
    expect_colours 3 "╔" "11 4 0" "frame corner"
    expect_colours 3 "═" "11 4 0" "frame line"
    expect_colours 5 "L" "11 4 0" "frame text"
    expect_colours 11 "R" "1 0 0" "red R"
    expect_colours 11 "G" "10 0 0" "bright green G"
    expect_colours 11 "W" "15 1 0" "white on red W"
    expect_colours 11 "B" "14 0 1" "blinking bright cyan B"
    expect_colours 11 "░" "11 0 0" "yellow shading"

    local shown
    shown=$(sed -n 21p <<<"$plain")
    [ "$shown" = "Keys: ${want[*]}" ] || fail "row 20 shows '$shown'"
    local got
    got=$(sed -n '2,6p' "$LOG" | tr '\n' ' ')
    [ "$got" = "${want[*]} " ] || fail "keys arrived as '$got', expected '${want[*]}'"
    local cursor
    cursor=$(tm display-message -p -t vid '#{cursor_x},#{cursor_y},#{cursor_flag}')
    [ "$cursor" = "31,20,1" ] || fail "cursor at '$cursor', expected column 31, row 20, shown"

    # Every other key of the PC keyboard that the door uses.
    local more=(F5 S-F5 C-F5 M-F1 M-F10 F10 F11 F12 S-F12 C-F12 NPage Home End IC DC
        Up Down Left Right C-Up M-Up C-Home Enter Escape BSpace Tab BTab C-a M-1 a A)
    local morewant=(3F00 5800 6200 6800 7100 4400 8500 8600 8800 8A00 5100 4700 4F00 5200 5300
        4800 5000 4B00 4D00 8D00 9800 7700 1C0D 011B 0E08 0F09 0F00 1E01 7800 1E61 1E41)
    for k in "${more[@]}"; do
        tm send-keys -t vid "$k"
        sent=$((sent + 1))
        wait_lines $sent || fail "$k did not arrive"
    done
    local i=7
    for n in "${!more[@]}"; do
        local line
        line=$(sed -n "${i}p" "$LOG")
        [ "$line" = "${morewant[$n]}" ] || fail "${more[$n]} arrived as '$line', expected ${morewant[$n]}"
        i=$((i + 1))
    done

    tm send-keys -t vid q
    wait_lines $((7 + ${#more[@]})) || fail "q did not end vidshow"
    tm kill-server >/dev/null 2>&1
    echo "[$TERM_NAME] done"
}

run_under screen
run_under xterm-256color

if [ "$FAILS" -ne 0 ]; then
    echo "$FAILS checks failed"
    exit 1
fi
echo "all terminal checks passed"
