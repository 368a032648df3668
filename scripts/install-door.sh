#!/usr/bin/env bash
# Installs the door vexline into a BBS door directory:
#
#   scripts/install-door.sh DOORDIR [BUILDDIR]
#
# Copies the program, its editor vexcfg, the sysop's viewer vexview and its art (vexline.ans,
# linehelp.ans, prompt.ans) from BUILDDIR (default: build/demo, built first
# when missing). The
# default vexline.cfg is copied only when the directory has none, so a
# configuration the sysop made with vexcfg is kept; the wall (vexline.dat)
# is never touched.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:?usage: install-door.sh DOORDIR [BUILDDIR]}
build=${2:-$root/build/demo}

if [ ! -x "$build/door/vexline" ] || [ ! -x "$build/door/vexview" ] || [ ! -x "$build/vexcfg/vexcfg" ]; then
    cmake -S "$root" -B "$build" -DVEX_TESTS=OFF -DVEX_BENCH=OFF >/dev/null
    cmake --build "$build" -j2 --target vexline vexview vexcfg
fi

mkdir -p "$dest"
install -m 0755 "$build/door/vexline" "$dest/vexline"
install -m 0755 "$build/vexcfg/vexcfg" "$dest/vexcfg"
install -m 0755 "$build/door/vexview" "$dest/vexview"
for art in vexline.ans linehelp.ans prompt.ans; do
    install -m 0644 "$build/door/$art" "$dest/$art"
done
if [ ! -e "$dest/vexline.cfg" ]; then
    install -m 0644 "$build/door/vexline.cfg" "$dest/vexline.cfg"
fi
echo "vexline installed in $dest"
