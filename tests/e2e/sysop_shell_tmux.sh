#!/usr/bin/env bash
# The sysop's shell (Alt-J) in a real terminal (tmux, 80 x 25), local mode:
# the shell has job control (a job started with & is listed by jobs, and no
# "no job control" complaint), the door's screen comes back after exit, and
# after the door ends its closing lines stay readable on the terminal.
#
#   sysop_shell_tmux.sh DOORDIR MKNODE [local-tty]
#
# With "local-tty" the sysop's terminal is another terminal than the door's
# own (VEX_LOCAL_TTY, a tmux pane where nothing else reads), as when the
# caller has the door's standard streams: the shell still has job control.
set -euo pipefail
doordir=$1 mknode=$2 mode=${3:-}
command -v tmux >/dev/null || { echo "tmux is missing"; exit 1; }
command -v bash >/dev/null || { echo "bash is missing: skipped"; exit 77; }

. "$(dirname "$0")/own_dirs.sh"
vex_own_dirs shell
session=vexline-shell-$$
door_job=
trap 'tmux -L "$session" kill-server 2>/dev/null || true; { [ -z "$door_job" ] || kill "$door_job" 2>/dev/null || true; }; rm -rf "$work"' EXIT
cp -r "$doordir" "$work/door"
"$mknode" "$work/node1" --ra "$work/ra" --port COM0 --name "Demo Sysop" --sysop "Demo Sysop" >/dev/null

run="RA='$work/ra' VEX_FOSSIL=none COMSPEC=$(command -v bash) '$work/door/vexline' 1"
if [ "$mode" = local-tty ]; then
    tmux -L "$session" new-session -d -s "$session" -x 80 -y 25 "sleep 600"
    tty=$(tmux -L "$session" display -p -t "$session" '#{pane_tty}')
    (cd "$work/node1" && env VEX_LOCAL_TTY="$tty" VEX_LOCAL_TERM=xterm-256color \
        sh -c "$run" </dev/null >/dev/null 2>&1; echo EXIT=$? >"$work/exit") &
    door_job=$!
else
    tmux -L "$session" new-session -d -s "$session" -x 80 -y 25 \
        "cd '$work/node1' && TERM=xterm-256color $run; echo EXIT=\$? > '$work/exit'; echo DOOR-ENDED; sleep 30"
fi

. "$(dirname "$0")/tmux_helpers.sh"

wait_for "vexline door suite" 10
keys M-j
# The shell's prompt: a line ending in # or $, which the door's screen has not.
for ((i = 0; i < 100; i++)); do screen | grep -q '[#$] *$' && break; sleep 0.1; done
screen | grep -q '[#$] *$' || fail "no prompt of the shell"
keys 'sleep 30 &' Enter
keys 'jobs' Enter
wait_for "Running" 5 || fail "jobs lists no running job"
screen | grep -q "sleep 30" || fail "jobs does not list the sleep"
screen | grep -qi "no job control" && fail "the shell has no job control"
keys 'kill %1; exit' Enter
wait_for "Add a line" 10 || fail "the door's screen did not come back"
keys Escape
for ((i = 0; i < 100; i++)); do [ -s "$work/exit" ] && break; sleep 0.1; done
[ "$(cat "$work/exit" 2>/dev/null)" = "EXIT=0" ] || fail "the door did not end with 0"
if [ "$mode" != local-tty ]; then
    # The pane's line after the door's end: the terminal has all the door wrote.
    wait_for "DOOR-ENDED" 5
else
    # The door's terminal is a pane of its own: a line written to it now
    # comes after everything the door wrote there.
    echo DOOR-ENDED >"$tty"
    wait_for "DOOR-ENDED" 5
fi
screen | grep -q "thanks for calling" || fail "the closing lines are gone from the terminal"
echo "1 passed, 0 failed"
