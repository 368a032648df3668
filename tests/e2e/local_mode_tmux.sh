#!/usr/bin/env bash
# Local mode as the demo runs it, in a real terminal (tmux, 80 x 25): the art,
# the menu and status page 1 on rows 24 and 25; F2 shows page 2; Esc ends.
#
#   local_mode_tmux.sh DOORDIR MKNODE [default-link | serial-link]
#
# With "default-link" VEX_FOSSIL is left unset: the driver's default link is
# the program's standard streams, and the local log-on must still get the
# terminal for the local screen. With "serial-link" a caller is on COM1, a
# pseudo-terminal device (a socat pair), and every other port is the standard
# streams: the terminal is still the sysop's local screen; Alt-H there hangs
# up (exit code 10). Exits 77 (skipped) without socat.
set -euo pipefail
doordir=$1 mknode=$2
link="VEX_FOSSIL=none"
mode=${3:-}
[ "$mode" = default-link ] && link="VEX_LINK_DEFAULT=1"
command -v tmux >/dev/null || { echo "tmux is missing"; exit 1; }
if [ "$mode" = serial-link ]; then
    command -v socat >/dev/null || { echo "socat is missing: skipped"; exit 77; }
fi

. "$(dirname "$0")/own_dirs.sh"
vex_own_dirs local
session=vexline-local-$$
socat_pid=
trap 'tmux -L "$session" kill-server 2>/dev/null || true; [ -n "$socat_pid" ] && kill "$socat_pid" 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$doordir" "$work/door"
port=COM0 name="Demo Sysop" ended="EXIT=0"
if [ "$mode" = serial-link ]; then
    socat pty,raw,echo=0,link="$work/door-end" pty,raw,echo=0,link="$work/caller-end" &
    socat_pid=$!
    for ((i = 0; i < 50; i++)); do [ -e "$work/door-end" ] && [ -e "$work/caller-end" ] && break; sleep 0.1; done
    [ -e "$work/door-end" ] || { echo "FAIL: socat made no pseudo-terminals"; exit 1; }
    link="VEX_FOSSIL=COM1=$(readlink "$work/door-end")"
    port=COM1 name="Demo Caller" ended="EXIT=10"
fi
"$mknode" "$work/node1" --ra "$work/ra" --port $port --name "$name" --sysop "Demo Sysop" >/dev/null

unset VEX_FOSSIL
tmux -L "$session" new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work/node1' && RA='$work/ra' $link TERM=xterm-256color '$work/door/vexline' 1; echo EXIT=\$? > '$work/exit'; sleep 5"

. "$(dirname "$0")/tmux_helpers.sh"

wait_for "vexline door suite" 10
s=$(screen)
echo "$s" | sed -n 1p | grep -q "█" || fail "no logo on row 1"
echo "$s" | sed -n 20p | grep -q "Add a line.*Help.*Quit" || fail "no menu on row 20"
echo "$s" | sed -n 24p | grep -q "VEX-LINER BY.*Name: $name" || fail "no status page 1 on row 24"
echo "$s" | sed -n 25p | grep -q "\[F1..F9\] For More" || fail "no status page 1 on row 25"

tmux -L "$session" send-keys -t "$session" F2
wait_for "Security: 100" 5
screen | sed -n 24p | grep -q "TimeLeft:" || fail "no page 2 on row 24"
screen | sed -n 25p | grep -q "Flags:" || fail "no page 2 on row 25"

if [ "$mode" = serial-link ]; then
    tmux -L "$session" send-keys -t "$session" M-h
else
    tmux -L "$session" send-keys -t "$session" Escape
fi
for ((i = 0; i < 100; i++)); do [ -s "$work/exit" ] && break; sleep 0.1; done
[ "$(cat "$work/exit" 2>/dev/null)" = "$ended" ] || fail "the door did not end with $ended"
echo "1 passed, 0 failed"
