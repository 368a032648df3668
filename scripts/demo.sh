#!/usr/bin/env bash
# The quickest way to see the door: builds vexline and runs it in local mode
# on a demo node, in this terminal (80 x 25 or larger).
#
#   scripts/demo.sh
#
# Makes ./demo/ in the repository: demo/door (the door directory with its own
# wall, demo/door/vexline.dat), demo/node1 (DORINFO1.DEF for a local log-on,
# COM0, and EXITINFO.BBS) and demo/ra (CONFIG.RA; RA points here). The drop
# files are made afresh at every run, the wall is kept. Quit with Esc; the
# sysop's keys work as on a real node (F1-F10 status pages, Alt-H hang up).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/demo
demo=$root/demo

# The Debian packages the door needs to build and run (as root they are
# installed; else the apt-get line is printed and the script stops).
. "$root/scripts/deps.sh"
vex_install_deps "${VEX_RUNTIME_PACKAGES[@]}"

cmake -S "$root" -B "$build" -DVEX_TESTS=OFF -DVEX_BENCH=OFF -DVEX_VEXAD=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" \
    --target vexline vexcfg vexview vexline-mknode vexline-launch

"$root/scripts/install-door.sh" "$demo/door" "$build" >/dev/null
"$build/tools/vexline-mknode" "$demo/node1" --ra "$demo/ra" --port COM0 \
    --name "Demo Sysop" --handle "Sysop" --sysop "Demo Sysop"

# A local log-on talks to nobody: no FOSSIL port, so the door's local screen
# is this terminal.
cd "$demo/node1"
RA="$demo/ra" VEX_FOSSIL=none "$demo/door/vexline" 1
