#!/usr/bin/env bash
# The door's link order: liner/vexline.order, the functions a call runs, in
# the order they first run (see liner/CMakeLists.txt). Made from two calls
# of the built door under callgrind (bench/liner/order_profile.cpp); run it
# again after changes that move a call's work to other functions, then
# rebuild. Needs valgrind and lld.
#
#   scripts/door-order.sh [BUILD_DIR]
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$build" --target vexline_order_profile > /dev/null
tool=$build/bench/liner/vexline_order_profile
[ -x "$tool" ] || { echo "no $tool: libvterm is needed (Debian libvterm-dev)" >&2; exit 1; }
valgrind=$(command -v valgrind) || { echo "valgrind is needed" >&2; exit 1; }
"$tool" "$valgrind" > "$here/liner/vexline.order.new"
mv "$here/liner/vexline.order.new" "$here/liner/vexline.order"
echo "liner/vexline.order: $(wc -l < "$here/liner/vexline.order") functions"
