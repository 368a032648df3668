#!/usr/bin/env bash
# Alt-U to a caller on a real telnet client: the door on a telnet socket
# (socat, VEX_FOSSIL=stdio,telnet), the sysop's keys from the headless
# script, the BBS's protocol the real sz; the caller is inetutils telnet in
# 8-bit mode without an escape character, its terminal a pseudo-terminal
# whose other side waits for sz's "rz\r" and then runs the real rz. The
# file must arrive byte for byte.
#
#   telnet_client_rz.sh DOORDIR MKNODE
#
# Exits 77 (skipped) when socat, telnet, sz or rz is missing or no loopback
# port is free.
set -euo pipefail
doordir=$(cd "$1" && pwd) mknode=$2
for tool in socat telnet sz rz; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

. "$(dirname "$0")/own_dirs.sh"
vex_own_dirs rz
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; sed 's/^/door: /' "$work/door.err" 2>/dev/null || true; exit 1; }

# A port is free when no socket listens on it (asked of the kernel).
port_free() {
    local hex
    hex=$(printf ':%04X ' "$1")
    ! awk '$4 == "0A"' /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk '{print $2}' | grep -q -- "${hex% }\$"
}

"$mknode" "$work/node1" --ra "$work/ra" --port COM1 >/dev/null
# CONFIG.RA's protocol command, a length-prefixed text at offset 5167.
printf '\005sz -b' | dd of="$work/ra/CONFIG.RA" bs=1 seek=5167 conv=notrunc status=none
head -c 300000 /dev/urandom >"$work/node1/send.bin"
mkdir "$work/rx"

cat >"$work/door.sh" <<EOF
#!/bin/sh
cd '$work/node1' && RA='$work/ra' VEX_FOSSIL=stdio,telnet \
VEX_HEADLESS_KEYS='<M-u>send.bin<Enter>' exec '$doordir/vexline' 1 2>'$work/door.err'
EOF
# The caller's side of the terminal: the door's screen until sz's "rz\r",
# then rz.
cat >"$work/rz.sh" <<'EOF'
#!/usr/bin/env bash
while IFS= read -r -d $'\r' piece 2>/dev/null; do
    case "$piece" in *rz) exec rz -b -y ;; esac
done
echo "the door hung up before the transfer" >&2
exit 1
EOF
chmod +x "$work/door.sh" "$work/rz.sh"

port=
for p in $(seq $((21000 + $$ % 20000)) $((21009 + $$ % 20000))); do
    port_free "$p" && { port=$p; break; }
done
[ -n "$port" ] || { echo "no free loopback port: skipped"; exit 77; }
socat TCP-LISTEN:"$port",bind=127.0.0.1,reuseaddr EXEC:"$work/door.sh" &
server_pid=$!
for ((i = 0; i < 50; i++)); do port_free "$port" || break; sleep 0.1; done

cd "$work/rx"
timeout 60 socat EXEC:"telnet -8 -E 127.0.0.1 $port",pty,raw,echo=0 EXEC:"$work/rz.sh" \
    >"$work/client.log" 2>&1 || true
[ -f "$work/rx/send.bin" ] || { cat "$work/client.log"; fail "nothing was received"; }
cmp "$work/node1/send.bin" "$work/rx/send.bin" || fail "the file differs"
echo "1 passed, 0 failed"
