# Sourced: lays an unpacked package over the machine's system directories
# and runs its postinst there, in the mount namespace of the caller (which
# must have one of its own, and be root).
#
#   package_overlay ROOT BOX POSTINST LOG
#
# ROOT is the unpacked package, BOX a directory for the overlays' upper and
# work directories (what the postinst wrote ends up in BOX/*/upper), LOG
# where the postinst's output goes. Fails, with the log, when it fails.
package_overlay() {
    local root=$1 box=$2 postinst=$3 log=$4 d lower
    mount --make-rprivate /
    for d in usr etc var run; do
        mkdir -p "$box/$d/upper" "$box/$d/work"
        lower=/$d
        [ -d "$root/$d" ] && lower=$root/$d:/$d
        mount -t overlay overlay -o "lowerdir=$lower,upperdir=$box/$d/upper,workdir=$box/$d/work" "/$d"
    done
    # No systemd runs here: the postinst must not reload the machine's.
    if [ -d /run/systemd ]; then mount -t tmpfs tmpfs /run/systemd; fi
    DPKG_MAINTSCRIPT_PACKAGE=vexline DPKG_MAINTSCRIPT_NAME=postinst sh "$postinst" configure "" >"$log" 2>&1 ||
        { cat "$log" >&2; return 1; }
}
