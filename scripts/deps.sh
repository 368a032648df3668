#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, run and test.
# As root it runs apt-get; otherwise it prints the exact command and stops.
# Sourced by scripts/demo.sh and scripts/test.sh.
set -euo pipefail

VEX_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libncurses-dev                       # the sysop's terminal
  libsdl2-dev console-data zlib1g-dev libx11-dev   # vexad's window, its CP437 font, screenshots
  libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev   # tests and benchmarks
  tmux socat inetutils-telnet xvfb xdotool x11-apps clang-format strace
  clang libclang-rt-14-dev             # the fuzz targets (libFuzzer is in the runtime package)
)

vex_missing_packages() {
  local missing=() p
  for p in "${VEX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

vex_install_deps() {
  local missing
  missing=$(vex_missing_packages)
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
