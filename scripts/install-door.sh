#!/usr/bin/env bash
# Installs the door vexline into a BBS door directory:
#
#   scripts/install-door.sh DOORDIR [BUILDDIR]
#
# Copies the program, its editor vexcfg, the sysop's viewer vexview, the
# launcher vexline-launch (for BBSes that write DOOR32.SYS or DOOR.SYS), the
# node tool vexline-mknode, the stand-alone telnet node vexline-telnet-node,
# the wall's tool vexline-wall and the art (vexline.ans, linehelp.ans,
# prompt.ans) from BUILDDIR (default: build/demo, built first when something
# is missing). The default vexline.cfg is copied only when the directory has
# none, so a
# configuration the sysop made with vexcfg is kept; the wall (vexline.dat)
# and the launcher's setting (vexline-launch.conf) are never touched.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:?usage: install-door.sh DOORDIR [BUILDDIR]}
build=${2:-$root/build/demo}

if [ ! -x "$build/door/vexline" ] || [ ! -x "$build/vexcfg/vexcfg" ] || [ ! -x "$build/door/vexview" ] ||
   [ ! -x "$build/launcher/vexline-launch" ] || [ ! -x "$build/tools/vexline-mknode" ] ||
   [ ! -x "$build/packaging/vexline-telnet-node" ] || [ ! -x "$build/tools/vexline-wall" ]; then
    cmake -S "$root" -B "$build" -DVEX_TESTS=OFF -DVEX_BENCH=OFF -DVEX_VEXAD=OFF >/dev/null
    cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" \
        --target vexline vexcfg vexview vexline-launch vexline-mknode vexline-wall
fi

mkdir -p "$dest"
install -m 0755 "$build/door/vexline" "$dest/vexline"
install -m 0755 "$build/vexcfg/vexcfg" "$dest/vexcfg"
install -m 0755 "$build/launcher/vexline-launch" "$dest/vexline-launch"
install -m 0755 "$build/tools/vexline-mknode" "$dest/vexline-mknode"
install -m 0755 "$build/packaging/vexline-telnet-node" "$dest/vexline-telnet-node"
install -m 0755 "$build/door/vexview" "$dest/vexview"
install -m 0755 "$build/tools/vexline-wall" "$dest/vexline-wall"
for art in vexline.ans linehelp.ans prompt.ans; do
    install -m 0644 "$build/door/$art" "$dest/$art"
done
if [ ! -e "$dest/vexline.cfg" ]; then
    install -m 0644 "$build/door/vexline.cfg" "$dest/vexline.cfg"
fi
echo "vexline installed in $dest"
