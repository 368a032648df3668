#!/bin/sh
# --help and --version of every program: the text on standard output, exit
# code 0, nothing on standard error, and no side effect at all (the scratch
# directories stay empty, the door's directory unchanged); parameters the
# programs do not take.
#   help_version.sh VEXLINE VEXCFG MKNODE CFGMAKE WALL
set -u
VEXLINE=$(realpath "$1") VEXCFG=$(realpath "$2") MKNODE=$(realpath "$3") CFGMAKE=$(realpath "$4")
WALL=$(realpath "$5")
. "$(dirname "$0")/own_dirs.sh"
vex_own_dirs help
WORK=$work
trap 'rm -rf "$WORK"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

# A copy of the door directory, so that a file the door made would show.
mkdir "$WORK/door" "$WORK/cwd" "$WORK/ra"
cp "$(dirname "$VEXLINE")"/* "$WORK/door/"
door_state() { stat -c '%n %y' "$WORK/door"; ls -lA --time-style=full-iso "$WORK/door"; }
DOOR_BEFORE=$(door_state)

# check NAME EXPECTED_CODE STDOUT_START STDERR_START COMMAND...: runs the
# command in an empty directory, with no terminal and RA pointing to an
# empty BBS directory.
check() {
    name=$1 code=$2 out=$3 err=$4
    shift 4
    (cd "$WORK/cwd" && RA="$WORK/ra" "$@" </dev/null >"$WORK/out" 2>"$WORK/err")
    got=$?
    [ "$got" -eq "$code" ] || fail "$name: exit code $got, not $code"
    [ -z "$out" ] || head -n 1 "$WORK/out" | grep -q "^$out" || fail "$name: standard output starts \"$(head -n 1 "$WORK/out")\""
    if [ -z "$err" ]; then
        [ -s "$WORK/err" ] && fail "$name: standard error: $(cat "$WORK/err")"
    else
        grep -q "^$err" "$WORK/err" || fail "$name: standard error \"$(cat "$WORK/err")\""
    fi
    [ -z "$(ls -A "$WORK/cwd" "$WORK/ra" | grep -v ':$' | grep -v '^$')" ] ||
        fail "$name: made files: $(ls -A "$WORK/cwd" "$WORK/ra")"
    rm -rf "$WORK/cwd" "$WORK/ra"
    mkdir "$WORK/cwd" "$WORK/ra"
}

V="$WORK/door/vexline"
# The door: --help and --version anywhere are answered, never taken as the
# node number or as the second parameter of the command templates.
check "vexline --help" 0 "Usage: vexline NODE" "" "$V" --help
check "vexline --version" 0 "vexline 1.0\$" "" "$V" --version
check "vexline 1 --help" 0 "Usage: vexline NODE" "" "$V" 1 --help
check "vexline 1 /debug --version" 0 "vexline 1.0\$" "" "$V" 1 /debug --version
check "vexline --help /debug" 0 "Usage: vexline NODE" "" env WK_DEBUG=ON "$V" --help /debug
[ "$(door_state)" = "$DOOR_BEFORE" ] || fail "the door directory changed"
# Without drop files the door still starts as before and ends with code 4.
check "vexline 1 (no drop files)" 4 "" "" env VEX_FOSSIL=none "$V" 1

# vexcfg takes no parameters but these two.
check "vexcfg --help" 0 "Usage: vexcfg\$" "" "$VEXCFG" --help
check "vexcfg --version" 0 "vexcfg 1.0\$" "" "$VEXCFG" --version
check "vexcfg vexline.cfg" 2 "" "vexcfg: it takes no parameters (vexline.cfg)" "$VEXCFG" vexline.cfg
check "vexcfg -h" 2 "" "vexcfg: it takes no parameters (-h)" "$VEXCFG" -h
check "vexcfg (no terminal)" 1 "" "vexcfg: standard input is not a terminal" "$VEXCFG"

# The tools.
check "vexline-mknode --help" 0 "usage: vexline-mknode NODEDIR" "" "$MKNODE" --help
check "vexline-mknode --version" 0 "vexline-mknode (vexline 1.0)\$" "" "$MKNODE" --version
check "vexline-mknode node --help" 0 "usage: vexline-mknode NODEDIR" "" "$MKNODE" node --help
check "vexline-mknode --bad" 2 "" "usage: vexline-mknode NODEDIR" "$MKNODE" --bad
check "vexline-cfgmake --help" 0 "usage: vexline-cfgmake DESCRIPTION OUTPUT\$" "" "$CFGMAKE" --help
check "vexline-cfgmake --version" 0 "vexline-cfgmake (vexline 1.0)\$" "" "$CFGMAKE" --version
check "vexline-cfgmake" 2 "" "usage: vexline-cfgmake" "$CFGMAKE"
check "vexline-wall --help" 0 "usage: vexline-wall" "" "$WALL" --help
check "vexline-wall --version" 0 "vexline-wall (vexline 1.0)\$" "" "$WALL" --version
check "vexline-wall list --help" 0 "usage: vexline-wall" "" "$WALL" list --help
check "vexline-wall --bad" 2 "" "vexline-wall: unknown option --bad" "$WALL" --bad
check "vexline-wall" 2 "" "usage: vexline-wall" "$WALL"

[ $FAILED -eq 0 ] && echo "help and version: all checks passed"
exit $FAILED
