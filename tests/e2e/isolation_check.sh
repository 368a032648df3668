#!/usr/bin/env bash
# The tests keep out of the directories of the user who runs them. A set of
# the tests that start real doors, viewers, telnet nodes, tmux servers and
# file transfer programs runs as a user whose directories are sentinels:
#
#   /tmp               an empty file system of the check's own (the doors'
#                      default run directory /tmp/vexline-<uid> and tmux's
#                      sockets, /tmp/tmux-<uid>, would be made there)
#   $VEX_RUN_DIR       the run directory of the user's own doors
#   $HOME, $XDG_RUNTIME_DIR
#   $TMPDIR            where the tests make their own directories
#
# Afterwards /tmp, $VEX_RUN_DIR, $HOME and $XDG_RUNTIME_DIR must be exactly
# as they were: nothing made in them, not even for a moment (a directory's
# modification time changes with every name made or removed in it). In
# $TMPDIR nothing may have been made but the tests' own directories
# (vextest-*), and nothing may be left there.
#
#   isolation_check.sh BUILD_DIR SOURCE_DIR [REGEX]
#
# REGEX chooses the tests (ctest -R). /tmp is replaced in a mount namespace
# of the check's own, which needs root; exits 77 (skipped) otherwise, or
# when unshare or inotifywait is missing.
set -euo pipefail

default_tests='Door\.|Viewer\.|Launcher\.|ScriptedBbs\.|LocalLogOn\.|VexcfgStart\.|DoorSendFile\.'
default_tests+='|ChildRelayTest\.|ShareTest\.|Cycle\.|Wall\.|SwapTest\.|^door_local_mode_tmux$|^door_sysop_shell_tmux$'
default_tests+='|^door_sendfile_telnet_client$|^telnet_node_socket-activate$|^vexcfg_tmux$|^help_version$'
default_tests+='|^echo_e2e_binkd_crashmail$'

if [ "${1:-}" != --inside ]; then
    build=$(cd "${1:?build dir}" && pwd) src=$(cd "${2:?source dir}" && pwd)
    tests=${3:-$default_tests}
    [ "$(id -u)" -eq 0 ] || { echo "a mount namespace of its own needs root: skipped"; exit 77; }
    for tool in unshare inotifywait ctest; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
    done
    exec unshare --mount --propagation private "$0" --inside "$build" "$src" "$tests"
fi
build=$2 src=$3 tests=$4

# The trees the tests run from stay reachable when they lie below /tmp.
exec {srcfd}<"$src" {buildfd}<"$build"
mount -t tmpfs -o mode=1777,size=2g vextest-sentinel /tmp
for pair in "$src:$srcfd" "$build:$buildfd"; do
    dir=${pair%:*} fd=${pair##*:}
    case "$dir/" in
    /tmp/*)
        [ -d "$dir" ] && [ -n "$(ls -A "$dir" 2>/dev/null)" ] && continue # inside the other tree
        mkdir -p "$dir"
        mount --no-canonicalize --bind "/proc/self/fd/$fd" "$dir"
        ;;
    esac
done

s=/tmp/sentinel
mkdir -p "$s/home" "$s/xdg" "$s/run" "$s/tmp" "$s/check/ctest"
chmod 700 "$s/run" "$s/xdg"
chmod 1777 "$s/tmp"
printf 'subdirs("%s")\n' "$build" >"$s/check/ctest/CTestTestfile.cmake"

# What must stay as it is: each directory's time of change and its entries.
untouched=(/tmp "$s/home" "$s/xdg" "$s/run")
snapshot() {
    local d
    for d in "${untouched[@]}"; do
        stat -c '%n %y %h' "$d"
        ls -lA --time-style=full-iso "$d" | sed 1d
    done
}
before=$(snapshot)

inotifywait -m -e create -e moved_to --format '%f' "$s/tmp" >"$s/check/made.log" 2>"$s/check/inotify.err" &
watcher=$!
for _ in $(seq 100); do grep -q "Watches established" "$s/check/inotify.err" && break; sleep 0.1; done
grep -q "Watches established" "$s/check/inotify.err" || { cat "$s/check/inotify.err"; echo "FAIL: no watch on \$TMPDIR"; exit 1; }

status=0
(cd "$s/check/ctest" &&
    env -u TMUX -u TMUX_TMPDIR HOME="$s/home" TMPDIR="$s/tmp" XDG_RUNTIME_DIR="$s/xdg" \
        VEX_RUN_DIR="$s/run" ctest -R "$tests" -j 4 --timeout 300 --output-on-failure) >"$s/check/ctest.log" 2>&1 ||
    status=$?
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
after=$(snapshot)

failed=0
ran=$(grep -c 'Test *#' "$s/check/ctest.log" || true)
if [ "$status" -ne 0 ] || [ "$ran" -eq 0 ]; then
    cat "$s/check/ctest.log"
    echo "FAIL: the tests did not pass as a user with sentinel directories (ctest: $status)"
    failed=1
fi
if [ "$before" != "$after" ]; then
    echo "FAIL: a directory of the user was touched:"
    diff <(echo "$before") <(echo "$after") || true
    failed=1
fi
strays=$(grep -v '^vextest-' "$s/check/made.log" | sort -u || true)
if [ -n "$strays" ]; then
    echo "FAIL: made in \$TMPDIR by something else than a test for itself:"
    echo "$strays"
    failed=1
fi
left=$(ls -A "$s/tmp")
if [ -n "$left" ]; then
    echo "FAIL: left in \$TMPDIR:"
    echo "$left"
    failed=1
fi
tail -n 3 "$s/check/ctest.log"
[ "$failed" -eq 0 ] || exit 1
echo "$ran tests started their programs in directories of their own; the user's stayed untouched"
echo "1 passed, 0 failed"
