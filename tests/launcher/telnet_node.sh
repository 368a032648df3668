#!/usr/bin/env bash
# A telnet client (in tmux, 80 x 25) as the caller of a door started for its
# connection, three ways:
#
#   telnet_node.sh socket-activate BUILD_DIR SOURCE_DIR
#       installs the suite into a scratch root (cmake --install, DESTDIR)
#       and runs the ExecStart of its vexline@.service under
#       systemd-socket-activate --inetd --accept on a loopback port, as the
#       socket unit (Accept=yes) would: the caller sees the wall, adds a
#       line, the line is in the installed door directory's wall, and the
#       per-connection node directory is gone afterwards.
#   telnet_node.sh package BUILD_DIR SOURCE_DIR
#       the same from the Debian package (cpack -G DEB, dpkg-deb -x into a
#       scratch root).
#   telnet_node.sh readme-socat BUILD_DIR SOURCE_DIR
#       runs the socat command of the README exactly as it stands, with BBS
#       naming a scratch BBS (the door installed by scripts/install-door.sh,
#       a node made by vexline-mknode --port COM1), and calls it.
#
# Exits 77 (skipped) when telnet, tmux, socat or systemd-socket-activate is
# missing, or the README's port is taken.
set -euo pipefail
mode=${1:?mode} build=$(cd "${2:?build dir}" && pwd) src=$(cd "${3:?source dir}" && pwd)

need() { command -v "$1" >/dev/null || { echo "$1 is not installed: skipped"; exit 77; }; }
need tmux
need telnet
work=$(mktemp -d /tmp/vexnode.XXXXXX)
session=vexline-node-$$
server_pid=
cleanup() {
    tmux -L "$session" kill-server 2>/dev/null || true
    if [ -n "$server_pid" ]; then kill -- -"$server_pid" 2>/dev/null || kill "$server_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; screen || true; [ -f "$work/server.log" ] && sed 's/^/server: /' "$work/server.log"; exit 1; }
screen() { tmux -L "$session" capture-pane -t "$session" -p 2>/dev/null; }
wait_for() { # text seconds
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "not seen: $1"
}
# A port is free when no socket listens on it (asked of the kernel, not by
# connecting: a connection would start a door).
wait_for_row() { # regular expression, seconds
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        screen | grep -q -- "$1" && return 0
        sleep 0.1
    done
    fail "no row matches: $1"
}
port_free() {
    local hex
    hex=$(printf ':%04X ' "$1")
    ! awk '$4 == "0A"' /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk '{print $2}' | grep -q -- "${hex% }\$"
}

# Starts the systemd unit's command under systemd-socket-activate on a free
# loopback port ($port), the installed tree being $root.
socket_activate() {
    local root=$1 unit exec_start arg args=()
    need systemd-socket-activate
    unit=$root/usr/lib/systemd/system/vexline@.service
    [ -f "$unit" ] || fail "no $unit"
    grep -qx 'Accept=yes' "$root/usr/lib/systemd/system/vexline.socket" || fail "the socket unit does not accept"
    grep -qx 'StandardInput=socket' "$unit" || fail "the service does not take the socket as its input"
    exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
    # The unit's absolute paths, in the scratch root.
    for arg in $exec_start; do
        case "$arg" in /*) args+=("$root$arg") ;; *) args+=("$arg") ;; esac
    done
    mkdir -p "$work/run"
    for port in $(seq $((20000 + $$ % 20000)) $((20009 + $$ % 20000))); do
        port_free "$port" || continue
        setsid systemd-socket-activate --inetd --accept -l "127.0.0.1:$port" \
            -E TMPDIR="$work/run" -E VEX_TELNET_UTF8=1 -E LANG=C.UTF-8 \
            "${args[@]}" > "$work/server.log" 2>&1 &
        server_pid=$!
        for _ in $(seq 50); do port_free "$port" || return 0; sleep 0.1; done
        kill "$server_pid" 2>/dev/null || true
    done
    fail "systemd-socket-activate did not listen"
}

# The caller: telnet in tmux; sees the wall, adds "$1" signed with the name.
call_and_add_line() {
    local text=$1
    tmux -L "$session" new-session -d -s "$session" -x 80 -y 25 \
        "LANG=C.UTF-8 telnet 127.0.0.1 $port; echo TELNET-ENDED; sleep 30"
    wait_for "Add a line" 15
    screen | grep -q "vexline door suite" || fail "no art"
    tmux -L "$session" send-keys -t "$session" Enter
    wait_for "Sign with handle" 10
    tmux -L "$session" send-keys -t "$session" Enter
    wait_for "Enter to save line" 10
    tmux -L "$session" send-keys -t "$session" -l "$text"
    tmux -L "$session" send-keys -t "$session" Enter
    wait_for "Save the line" 10
    tmux -L "$session" send-keys -t "$session" Enter
    # The next screen: the line on the wall, signed with the caller's name.
    wait_for_row "Telnet Guest.*$text" 10
    tmux -L "$session" send-keys -t "$session" Escape
    wait_for "TELNET-ENDED" 15
}

check_installed_run() {
    local root=$1 text=$2
    grep -qF "$text" "$root/var/lib/vexline/vexline.dat" || fail "the line is not in the installed wall"
    for _ in $(seq 50); do [ -z "$(ls -A "$work/run")" ] && break; sleep 0.1; done
    [ -z "$(ls -A "$work/run")" ] || fail "the per-connection node directory was left: $(ls "$work/run")"
}

case "$mode" in
socket-activate)
    root=$work/root
    DESTDIR=$root cmake --install "$build" > "$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
    socket_activate "$root"
    call_and_add_line "hello via systemd"
    check_installed_run "$root" "hello via systemd"
    echo "socket-activate: the caller added a line through the installed units (port $port)"
    ;;
package)
    command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed: skipped"; exit 77; }
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" > "$work/cpack.log" 2>&1) ||
        fail "cpack: $(tail -20 "$work/cpack.log")"
    deb=$(ls "$work"/pkg/*.deb)
    dpkg-deb -I "$deb" > "$work/info.txt"
    grep -q "Package: vexline" "$work/info.txt" || fail "not the vexline package"
    dpkg-deb -c "$deb" > "$work/contents.txt"
    for f in ./usr/bin/vexline-launch ./usr/bin/vexline-mknode ./usr/bin/vexline-wall ./usr/bin/vexcfg ./usr/bin/vexline \
             ./var/lib/vexline/vexline ./var/lib/vexline/vexline.ans ./etc/vexline/vexline.cfg \
             ./usr/lib/systemd/system/vexline.socket ./usr/share/man/man1/vexline.1 \
             ./usr/share/man/man1/vexline-launch.1 ./usr/share/man/man1/vexline-mknode.1 \
             ./usr/share/man/man1/vexline-wall.1 ./usr/share/man/man1/vexcfg.1; do
        grep -q " $f\( \|$\)" "$work/contents.txt" || fail "the package lacks $f"
    done
    dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q conffiles || fail "no conffiles"
    root=$work/root
    dpkg-deb -x "$deb" "$root"
    # The unpacked launcher finds the unpacked door by itself (it then
    # stops at the drop file that is not there).
    "$root/usr/bin/vexline-launch" "$work/none/door32.sys" 2> "$work/launch.err" && fail "the launcher ran without a drop file"
    grep -q "cannot read the drop file" "$work/launch.err" || fail "launcher: $(cat "$work/launch.err")"
    if command -v groff >/dev/null; then
        for page in "$root"/usr/share/man/man1/*.1; do
            warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff: $page"
            [ -z "$warnings" ] || fail "man page $(basename "$page"): $warnings"
        done
    fi
    socket_activate "$root"
    call_and_add_line "hello from the package"
    check_installed_run "$root" "hello from the package"
    echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes; the caller added a line from its contents"
    ;;
readme-socat)
    need socat
    port=2323
    port_free $port || { echo "port $port is taken: skipped"; exit 77; }
    # The README's command: the fenced block that starts socat.
    block=$(awk '/^```/ { if (inblock) { if (b ~ /socat TCP-LISTEN/) { print b; exit } inblock = 0; b = ""; next } inblock = 1; next }
                 inblock { b = b $0 "\n" }' "$src/README.md")
    [ -n "$block" ] || fail "no socat command in the README"
    echo "README's command:"; echo "$block"
    export BBS=$work/bbs
    "$src/scripts/install-door.sh" "$BBS/doors/vexline" "$build" > /dev/null
    "$build/tools/vexline-mknode" "$BBS/node1" --ra "$BBS/ra" --port COM1 --name "Telnet Guest" > /dev/null
    mkdir -p "$work/run"
    (cd "$work" && exec setsid bash -c "$block" > "$work/server.log" 2>&1) &
    server_pid=$!
    for _ in $(seq 50); do port_free $port || break; sleep 0.1; done
    port_free $port && fail "socat does not listen on $port"
    call_and_add_line "hello via socat"
    grep -qF "hello via socat" "$BBS/doors/vexline/vexline.dat" || fail "the line is not in the wall"
    echo "readme-socat: the README's socat line took the caller to the wall"
    ;;
*)
    echo "usage: $0 socket-activate|package|readme-socat BUILD_DIR SOURCE_DIR" >&2
    exit 2
    ;;
esac
