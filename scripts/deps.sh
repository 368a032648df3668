#!/usr/bin/env bash
# The Debian packages each of the README's commands needs. As root they are
# installed with apt-get; otherwise the exact command is printed and the
# script stops. Sourced by scripts/demo.sh (the runtime list: what the door
# needs to build and run) and scripts/test.sh (both lists).
set -euo pipefail

# Building and running vexline, vexcfg, the launcher and the node tool.
VEX_RUNTIME_PACKAGES=(
  build-essential cmake pkg-config
  libncurses-dev                       # the sysop's terminal
  lld                                  # the door's link, its functions in the order a call runs them
  zlib1g-dev                           # the CRC-32 of the wall's history
)

# Everything else the test command builds and runs: vexad, the tests and
# benchmarks, and the tools the end-to-end tests drive.
VEX_TEST_PACKAGES=(
  ninja-build git
  libsdl2-dev console-data zlib1g-dev libx11-dev   # vexad's window, its CP437 font, screenshots
  libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev   # tests and benchmarks
  tmux socat inetutils-telnet xvfb xdotool x11-apps clang-format strace
  lrzsz                                # a real sz and rz for the file transfer tests
  inotify-tools                        # the check that the tests keep out of the user's directories
  binkd crashmail                      # a real FTN mailer and tosser for the inter-BBS wall's tests
  systemd                              # systemd-socket-activate and systemd-analyze, for the telnet node's units
  util-linux                           # setpriv and unshare: the units' sandbox applied without systemd
  lintian man-db                       # the package's lintian check; man pages for systemd-analyze verify
  valgrind                             # the benchmarks' instruction counts (callgrind) and the door's link order
  chromium fonts-dejavu-core libpng-dev # the wall's web page in a real browser
  clang libclang-rt-14-dev             # the fuzz targets (libFuzzer is in the runtime package)
)

vex_missing_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

# vex_install_deps PACKAGE...
vex_install_deps() {
  local missing
  missing=$(vex_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    apt-get update
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
  else
    echo "These Debian packages are missing: $missing"
    echo "Install them with:"
    echo "  sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y $missing"
    exit 1
  fi
}
