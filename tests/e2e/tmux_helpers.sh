# Helpers of the tmux scripts, sourced after the tmux session is named:
# $session is both the tmux server's socket name and its session's name.
screen() { tmux -L "$session" capture-pane -t "$session" -p; }
keys() { tmux -L "$session" send-keys -t "$session" "$@"; }
wait_for() { # text, seconds
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "not seen: $1"; screen; return 1
}
fail() { echo "FAIL: $*"; screen; exit 1; }
