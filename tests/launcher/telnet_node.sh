#!/usr/bin/env bash
# A telnet client (in tmux, 80 x 25) as the caller of a door started for its
# connection, three ways:
#
#   telnet_node.sh socket-activate BUILD_DIR SOURCE_DIR
#       installs the suite into a scratch root (cmake --install, DESTDIR)
#       and runs the ExecStart of its vexline@.service under
#       systemd-socket-activate --inetd --accept on a loopback port, as the
#       socket unit (Accept=yes) would: the caller gives a handle, sees the
#       wall, adds a line signed with it, the line is in the installed door
#       directory's wall, and the per-connection node directory is gone
#       afterwards.
#   telnet_node.sh package BUILD_DIR SOURCE_DIR
#       the same from the Debian package (cpack -G DEB, dpkg-deb -x into a
#       scratch root).
#   telnet_node.sh sandboxed BUILD_DIR SOURCE_DIR
#       the package's unit command as the unit runs it: the package laid
#       over this machine's /usr, /etc and /var in a mount namespace of its
#       own, its postinst run there (the account, the data directory), and
#       the command under the unit's restrictions that apply without
#       systemd (sandbox_unit.sh: the account, no privileges, the system
#       read-only but the data directory, private /tmp and devices, no
#       network, hidden homes and processes). The wall gets the line and
#       nothing but the data directory and the run directory is written.
#       Root only (skipped otherwise).
#   telnet_node.sh readme-socat BUILD_DIR SOURCE_DIR
#       runs the socat command of the README exactly as it stands, with BBS
#       naming a scratch BBS (the door installed by scripts/install-door.sh,
#       a node made by vexline-mknode --port COM1), and calls it.
#   telnet_node.sh readme-telnet-node BUILD_DIR SOURCE_DIR
#       runs the README's two lines for a telnet node from a door directory
#       (the template made by the installed vexline-mknode, socat starting
#       the installed vexline-telnet-node) after scripts/install-door.sh,
#       and calls it: the caller gives a handle and adds a line, and the
#       node directory is gone afterwards.
#
# Exits 77 (skipped) when telnet, tmux, socat or systemd-socket-activate is
# missing, or the README's port is taken.
#
# An installed tree in a scratch root has absolute links (the door
# directory's links to /etc and /var, as Debian wants them); they are
# pointed into the scratch root, which stands for /.
set -euo pipefail
mode=${1:?mode} build=$(cd "${2:?build dir}" && pwd) src=$(cd "${3:?source dir}" && pwd)

need() { command -v "$1" >/dev/null || { echo "$1 is not installed: skipped"; exit 77; }; }
need tmux
need telnet
. "$(dirname "$0")/../e2e/own_dirs.sh"
vex_own_dirs node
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

# The absolute links of an installed tree in a scratch root, pointed into
# it; and the data directory that the package's postinst makes.
into_scratch_root() {
    local root=$1 link target
    while IFS= read -r -d '' link; do
        target=$(readlink "$link")
        case "$target" in /*) ln -sfn "$root$target" "$link" ;; esac
    done < <(find "$root" -type l -print0)
    mkdir -p "$root/var/lib/vexline"
}

# The systemd unit's command, its absolute paths in the scratch root.
unit_command() { # root [prefix]
    local root=$1 prefix=${2-$1} unit exec_start arg
    unit=$root/usr/lib/systemd/system/vexline@.service
    [ -f "$unit" ] || fail "no $unit"
    grep -qx 'Accept=yes' "$root/usr/lib/systemd/system/vexline.socket" || fail "the socket unit does not accept"
    grep -qx 'StandardInput=socket' "$unit" || fail "the service does not take the socket as its input"
    exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
    unit_cmd=()
    for arg in $exec_start; do
        case "$arg" in /*) unit_cmd+=("$prefix$arg") ;; *) unit_cmd+=("$arg") ;; esac
    done
}

# Starts a command under systemd-socket-activate on a free loopback port
# ($port), one per connection, as the socket unit (Accept=yes) would. The
# node directories are made in $work/nodes; the console shares' run
# directory is the test's own ($VEX_RUN_DIR), or the door's default where
# $unit_run_dir is set empty.
socket_activate() {
    need systemd-socket-activate
    mkdir -p "$work/nodes"
    for port in $(seq $((20000 + $$ % 20000)) $((20009 + $$ % 20000))); do
        port_free "$port" || continue
        setsid systemd-socket-activate --inetd --accept -l "127.0.0.1:$port" \
            -E TMPDIR="$work/nodes" -E VEX_RUN_DIR="${unit_run_dir-$VEX_RUN_DIR}" -E HOME="$HOME" -E VEX_TELNET_UTF8=1 -E LANG=C.UTF-8 \
            "$@" > "$work/server.log" 2>&1 &
        server_pid=$!
        for _ in $(seq 50); do port_free "$port" || return 0; sleep 0.1; done
        kill "$server_pid" 2>/dev/null || true
    done
    fail "systemd-socket-activate did not listen"
}

# The Debian package, built from the build tree ($deb).
build_package() {
    command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed: skipped"; exit 77; }
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" > "$work/cpack.log" 2>&1) ||
        fail "cpack: $(tail -20 "$work/cpack.log")"
    deb=$(ls "$work"/pkg/*.deb)
}

# The caller: telnet in tmux; gives the handle "$2" when the node asks for
# one (none: the node's own caller, "Telnet Guest"), sees the wall, adds
# "$1" signed with the name.
call_and_add_line() {
    local text=$1 handle=${2:-}
    tmux -L "$session" new-session -d -s "$session" -x 80 -y 25 \
        "LANG=C.UTF-8 telnet 127.0.0.1 $port; echo TELNET-ENDED; sleep 30"
    if [ -n "$handle" ]; then
        wait_for "Your handle on the wall (2 to 25 characters):" 15
        screen | grep -q "vexline one-liner wall, node 1" || fail "no node number"
        tmux -L "$session" send-keys -t "$session" -l "$handle"
        tmux -L "$session" send-keys -t "$session" Enter
    fi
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
    wait_for_row "${handle:-Telnet Guest}.*$text" 10
    tmux -L "$session" send-keys -t "$session" Escape
    wait_for "TELNET-ENDED" 15
}

check_installed_run() {
    local root=$1 text=$2
    grep -qF "$text" "$root/var/lib/vexline/vexline.dat" || fail "the line is not in the installed wall"
    [ ! -e "$root/usr/lib/vexline/vexline.dat" ] || fail "the wall was written into the door directory"
    grep -qF "$text" "$root/var/lib/vexline/vexline.hst" || fail "the line is not in the installed history"
    [ ! -e "$root/usr/lib/vexline/vexline.hst" ] || fail "the history was written into the door directory"
    for _ in $(seq 50); do [ -z "$(ls -A "$work/nodes")" ] && break; sleep 0.1; done
    [ -z "$(ls -A "$work/nodes")" ] || fail "the per-connection node directory was left: $(ls "$work/nodes")"
}

case "$mode" in
socket-activate)
    root=$work/root
    DESTDIR=$root cmake --install "$build" > "$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
    into_scratch_root "$root"
    unit_command "$root"
    socket_activate "${unit_cmd[@]}"
    call_and_add_line "hello via systemd" "Sally Socket"
    check_installed_run "$root" "hello via systemd"
    echo "socket-activate: the caller added a line through the installed units (port $port)"
    ;;
package)
    build_package
    dpkg-deb -I "$deb" > "$work/info.txt"
    grep -q "Package: vexline" "$work/info.txt" || fail "not the vexline package"
    dpkg-deb -c "$deb" > "$work/contents.txt"
    for f in ./usr/bin/vexline-launch ./usr/bin/vexline-mknode ./usr/bin/vexline-wall ./usr/bin/vexcfg ./usr/bin/vexline \
             ./usr/bin/vexview ./usr/bin/vexline-telnet-node \
             ./usr/lib/vexline/vexline ./usr/lib/vexline/vexline.ans ./usr/lib/vexline/vexline.cfg \
             ./usr/lib/vexline/vexline.var ./etc/vexline/vexline.cfg \
             ./usr/lib/systemd/system/vexline.socket ./usr/share/man/man1/vexline.1.gz \
             ./usr/share/man/man1/vexline-launch.1.gz ./usr/share/man/man1/vexline-mknode.1.gz ./usr/share/man/man1/vexline-wall.1.gz \
             ./usr/share/man/man1/vexcfg.1.gz ./usr/share/man/man1/vexview.1.gz \
             ./usr/share/man/man1/vexline-telnet-node.1.gz; do
        grep -q " $f\( \|$\)" "$work/contents.txt" || fail "the package lacks $f"
    done
    ! grep -q " ./var/lib/vexline/." "$work/contents.txt" || fail "the package puts files into the data directory"
    dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q conffiles || fail "no conffiles"
    root=$work/root
    dpkg-deb -x "$deb" "$root"
    into_scratch_root "$root"
    # The unpacked launcher finds the unpacked door by itself (it then
    # stops at the drop file that is not there).
    "$root/usr/bin/vexline-launch" "$work/none/door32.sys" 2> "$work/launch.err" && fail "the launcher ran without a drop file"
    grep -q "cannot read the drop file" "$work/launch.err" || fail "launcher: $(cat "$work/launch.err")"
    if command -v groff >/dev/null; then
        for page in "$root"/usr/share/man/man1/*.1.gz; do
            warnings=$(zcat "$page" | groff -man -ww -z 2>&1) || fail "groff: $page"
            [ -z "$warnings" ] || fail "man page $(basename "$page"): $warnings"
        done
    fi
    unit_command "$root"
    socket_activate "${unit_cmd[@]}"
    call_and_add_line "hello from the package" "Pat Package"
    check_installed_run "$root" "hello from the package"
    echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes; the caller added a line from its contents"
    ;;
sandboxed)
    [ "$(id -u)" -eq 0 ] || { echo "not root: the unit's restrictions need root to be applied: skipped"; exit 77; }
    need unshare
    need setpriv
    build_package
    root=$work/root
    dpkg-deb -x "$deb" "$root"
    dpkg-deb -e "$deb" "$work/control"
    chmod 0755 "$work" "$root"
    mkdir -p "$work/boxes"
    # The unit's command as it stands: the package lies over /usr, /etc
    # and /var inside the sandbox.
    unit_command "$root" ""
    # The test's run directory is hidden by the unit's private /tmp (and a
    # unit is given none): the door's own default, in the sandbox's /run.
    unit_run_dir=
    socket_activate unshare --mount --uts --ipc --net --pid --fork --kill-child \
        "$src/tests/launcher/sandbox_unit.sh" "$root/usr/lib/systemd/system/vexline@.service" \
        "$root" "$work/control/postinst" "$work/boxes" -- "${unit_cmd[@]}"
    call_and_add_line "hello from the sandbox" "Sam Sandbox"
    box=$(ls -d "$work"/boxes/*/ | head -1)
    [ -n "$box" ] || fail "no sandbox was made"
    grep -q "sandbox: " "$work/server.log" || fail "the sandbox did not start: $(cat "$work/server.log")"
    # What the door and its script wrote: the wall in the data directory,
    # nothing else but the run directory (the postinst wrote the account and
    # gave the echo's settings their group and mode).
    grep -qF "hello from the sandbox" "$box/var/upper/lib/vexline/vexline.dat" ||
        fail "the line is not in the sandbox's wall: $(find "$box/var/upper" | head)"
    written=$(cd "$box" && find usr/upper etc/upper var/upper -mindepth 1 \
        ! -path 'etc/upper/passwd*' ! -path 'etc/upper/group*' ! -path 'etc/upper/shadow*' \
        ! -path 'etc/upper/gshadow*' ! -path 'etc/upper/.pwd.lock' \
        ! -path 'etc/upper/vexline' ! -path 'etc/upper/vexline/vexline-ftn.txt' \
        ! -path 'var/upper/lib' ! -path 'var/upper/lib/vexline' ! -path 'var/upper/lib/vexline/*')
    [ -z "$written" ] || fail "written outside the data directory: $written"
    sed -n 's/^sandbox: /applied: /p' "$work/server.log"
    echo "sandboxed: the caller added a line through the unit's command under its restrictions (port $port)"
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
    (cd "$work" && exec setsid bash -c "$block" > "$work/server.log" 2>&1) &
    server_pid=$!
    for _ in $(seq 50); do port_free $port || break; sleep 0.1; done
    port_free $port && fail "socat does not listen on $port"
    call_and_add_line "hello via socat"
    grep -qF "hello via socat" "$BBS/doors/vexline/vexline.dat" || fail "the line is not in the wall"
    echo "readme-socat: the README's socat line took the caller to the wall"
    ;;
readme-telnet-node)
    need socat
    port=2323
    port_free $port || { echo "port $port is taken: skipped"; exit 77; }
    # The README's lines: the fenced block that starts the telnet node.
    block=$(awk '/^```/ { if (inblock) { if (b ~ /vexline-telnet-node \$BBS/) { print b; exit } inblock = 0; b = ""; next } inblock = 1; next }
                 inblock { b = b $0 "\n" }' "$src/README.md")
    [ -n "$block" ] || fail "no telnet node lines in the README"
    echo "README's lines:"; echo "$block"
    export BBS=$work/bbs TMPDIR=$work/nodes
    "$src/scripts/install-door.sh" "$BBS/doors/vexline" "$build" > /dev/null
    [ -x "$BBS/doors/vexline/vexline-telnet-node" ] || fail "install-door.sh installed no vexline-telnet-node"
    mkdir -p "$work/nodes"
    (cd "$work" && exec setsid bash -c "$block" > "$work/server.log" 2>&1) &
    server_pid=$!
    for _ in $(seq 50); do port_free $port || break; sleep 0.1; done
    port_free $port && fail "socat does not listen on $port"
    [ -f "$BBS/telnet-node/CONFIG.RA" ] || fail "the template has no CONFIG.RA"
    call_and_add_line "hello via the node" "Rita Readme"
    grep -qF "hello via the node" "$BBS/doors/vexline/vexline.dat" || fail "the line is not in the wall"
    for _ in $(seq 50); do [ -z "$(ls -A "$work/nodes")" ] && break; sleep 0.1; done
    [ -z "$(ls -A "$work/nodes")" ] || fail "the node directory was left: $(ls "$work/nodes")"
    echo "readme-telnet-node: the README's telnet node took the caller to the wall"
    ;;
*)
    echo "usage: $0 socket-activate|package|sandboxed|readme-socat|readme-telnet-node BUILD_DIR SOURCE_DIR" >&2
    exit 2
    ;;
esac
