#!/usr/bin/env bash
# The README's package recipe as a packager runs it: a fresh build directory,
# CMake's default generator (Unix Makefiles), the programs and packaging only
# (no tests, no benchmarks), then cmake --install into a scratch DESTDIR and a
# look at what landed there. The other builds of scripts/test.sh use Ninja,
# which hides rules that work only with it.
#
#   scripts/check-install.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${1:-$(nproc 2>/dev/null || echo 2)}
build=build/install-check
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

# Fresh each time: a directory left from an earlier build can hide a rule
# that does not make what it needs.
rm -rf "$build"
unset CMAKE_GENERATOR # CMake's own default, whatever the caller's environment prefers
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEX_TESTS=OFF -DVEX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 ||
  { grep -E -i "error|can't" "$build/build.log" | head -20
    echo "check-install.sh: the build failed (log: $build/build.log)" >&2; exit 1; }
DESTDIR=$dest cmake --install "$build" >"$build/install.log"

fail=0
expect() { # TEST PATH: a file of the installed tree, -x a program, -e a link that resolves
  [ "$1" "$dest/$2" ] || { echo "check-install.sh: missing after install: /$2" >&2; fail=1; }
}
for p in vexline-launch vexline-mknode vexline-telnet-node vexcfg vexview vexline; do
  expect -x "usr/bin/$p"
done
# The door directory is root's; its writable state is reached through
# vexline.var (the data directory, which the package's tmpfiles.d makes).
expect -x usr/lib/vexline/vexline
for f in vexline.ans linehelp.ans prompt.ans; do
  expect -f "usr/lib/vexline/$f"
done
# Links to the settings in /etc/vexline and to the data directory (absolute,
# as Debian has links across top-level directories).
for f in vexline.cfg vexline-launch.conf vexline.var; do
  expect -L "usr/lib/vexline/$f"
done
for f in vexline.cfg vexline-launch.conf telnet-node/DORINFO1.DEF telnet-node/EXITINFO.BBS \
         telnet-node/CONFIG.RA; do
  expect -s "etc/vexline/$f"
done
expect -f usr/lib/systemd/system/vexline.socket
expect -f usr/lib/systemd/system/vexline@.service
expect -f usr/share/man/man1/vexline.1.gz
[ "$fail" -eq 0 ] || exit 1

# The installed programs run (the door through its /usr/bin link).
"$dest/usr/bin/vexline" --version >/dev/null
"$dest/usr/bin/vexline-mknode" --version >/dev/null
echo "check-install.sh: built with $(grep '^CMAKE_GENERATOR:' "$build/CMakeCache.txt" | cut -d= -f2)," \
  "installed $(find "$dest" -type f | wc -l) files"
