#!/usr/bin/env bash
# Checks of the Debian package built from a build tree (cpack -G DEB):
#
#   package_check.sh layout BUILD_DIR
#       nothing the package installs, nor a directory above it, nor what a
#       link of it points to, is writable by the door's account or its
#       group; the account writes only the data directory the package's
#       tmpfiles.d entry makes, and the package puts nothing there. First
#       from the package's own records (the contents' owners and modes, the
#       sysusers.d and tmpfiles.d entries), for any user; then, as root, on
#       the package as installed: laid over this machine's /usr, /etc, /var
#       and /run in a mount namespace of its own, its postinst run there,
#       every path tried as the account by the kernel (and the replacement
#       of the program that the account must not manage tried for real).
#   package_check.sh layout-installed
#       the second half on the package installed on this machine (dpkg -i).
#   package_check.sh lintian BUILD_DIR
#       lintian has nothing to say but what the package's overrides explain.
#   package_check.sh security BUILD_DIR
#       systemd-analyze security --offline=yes rates the service 2.0 or
#       lower (the number is read from its last line).
#   package_check.sh verify BUILD_DIR
#       systemd-analyze verify has nothing to say about the two units, with
#       the package laid over /usr as above (so their programs and man pages
#       are where the units name them); root only.
#
# Exits 77 (skipped, with the reason) when a tool is missing or a check
# needs root.
set -euo pipefail
mode=${1:?mode}
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "$*: skipped"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
need() { command -v "$1" >/dev/null || skip "$1 is not installed"; }

work=$(mktemp -d /tmp/vexpkgcheck.XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

build_package() {
    local build
    build=$(cd "${1:?build dir}" && pwd)
    need dpkg-deb
    need cpack
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" > "$work/cpack.log" 2>&1) ||
        fail "cpack: $(tail -20 "$work/cpack.log")"
    deb=$(ls "$work"/pkg/*.deb)
    root=$work/root
    dpkg-deb -x "$deb" "$root"
    dpkg-deb -e "$deb" "$work/control"
    chmod 0755 "$work" "$root"
}

# Runs a command with the unpacked package over /usr, /etc, /var and /run
# and its postinst run there, in a mount namespace of its own (root only).
installed_view() {
    unshare --mount bash -c '
        set -euo pipefail
        . "$1"
        root=$2 box=$3 postinst=$4
        shift 4
        package_overlay "$root" "$box" "$postinst" "$box/postinst.log"
        exec "$@"' installed_view "$(dirname "$0")/package_overlay.sh" "$root" "$work/box" \
        "$work/control/postinst" "$@"
}

# The package's own records: owners and modes of its contents, its account
# and the directories its tmpfiles.d entry gives that account.
check_records() {
    local sysusers tmpfiles account
    sysusers=$root/usr/lib/sysusers.d/vexline.conf
    tmpfiles=$root/usr/lib/tmpfiles.d/vexline.conf
    [ -f "$sysusers" ] && [ -f "$tmpfiles" ] || fail "no sysusers.d or tmpfiles.d entry"
    account=$(awk '$1 == "u" { print $2 }' "$sysusers")
    [ -n "$account" ] || fail "the sysusers.d entry makes no account"
    dpkg-deb -c "$deb" | awk -v account="$account" -v tmpfiles="$tmpfiles" '
        BEGIN {
            # The directories the account may write, from tmpfiles.d.
            while ((getline line < tmpfiles) > 0) {
                n = split(line, f, /[ \t]+/)
                if (n < 5 || f[1] ~ /^#/) continue
                if (f[4] == account || f[5] == account) { state[f[2]] = f[1] " " f[3] " " f[4] ":" f[5]; states++ }
            }
            if (states == 0) { print "FAIL: tmpfiles.d gives the account no directory"; bad = 1 }
        }
        {
            perms = $1; owner = $2; path = substr($6, 2); target = ""
            if (perms ~ /^l/) target = $8
            sub(/\/$/, "", path)
            if (path == "") next
            split(owner, o, "/")
            if (o[1] == account || o[2] == account) { print "FAIL: " path " belongs to " owner; bad = 1 }
            if (perms !~ /^l/ && (substr(perms, 6, 1) == "w" || substr(perms, 9, 1) == "w")) {
                print "FAIL: " path " is " perms ": writable for its group or everyone"; bad = 1
            }
            for (s in state) {
                if (index(path "/", s "/") == 1 && path != s) {
                    print "FAIL: " path " is in " s ", which the account writes"; bad = 1
                }
            }
            if (target != "") links[path] = target
            entries[path] = perms
        }
        END {
            # A state directory is none of the package own directories, and
            # every link points into the package or at a state directory.
            for (s in state) if (s in entries) { print "FAIL: " s " is the package own and the account writes it"; bad = 1 }
            for (l in links) {
                t = links[l]
                if (t !~ /^\//) { d = l; sub(/\/[^\/]*$/, "", d); t = d "/" t }
                while (t ~ /\/[^\/]+\/\.\.\//) sub(/\/[^\/]+\/\.\.\//, "/", t)
                if (!(t in entries) && !(t in state)) { print "FAIL: the link " l " points outside the package: " links[l]; bad = 1 }
            }
            n = 0; for (e in entries) n++
            printf "records: %d entries, none the account may write; the account writes only:", n
            for (s in state) printf " %s (%s)", s, state[s]
            print ""
            exit bad
        }' || fail "the package's records let the account write what it must not"
}

# As the account, by the kernel: no path of the list (nor what a link of
# it points to, nor a directory above it) may be written, but the data
# directory may. Runs where the package is installed (/ of this mount
# namespace).
check_as_account() { # listfile
    local list=$1 account uid gid
    account=$(awk '$1 == "u" { print $2 }' /usr/lib/sysusers.d/vexline.conf)
    uid=$(id -u "$account") gid=$(id -g "$account")
    setpriv --reuid="$uid" --regid="$gid" --init-groups --no-new-privs --bounding-set=-all --inh-caps=-all \
        bash -c '
        list=$1 data=$2 bad=0 tried=0
        # Replaceable: writable itself (a link: what it points to is tried
        # below), or its directory is.
        writable() { { [ ! -L "$1" ] && [ -w "$1" ]; } || [ -w "$(dirname "$1")" ]; }
        while IFS= read -r path; do
            [ -e "$path" ] || [ -L "$path" ] || continue
            tried=$((tried + 1))
            if writable "$path"; then echo "FAIL: the account may replace $path"; bad=1; fi
            d=$(dirname "$path")
            while [ "$d" != / ]; do
                if [ -w "$d" ]; then echo "FAIL: the account may write $d, above $path"; bad=1; fi
                d=$(dirname "$d")
            done
            if [ -L "$path" ]; then
                # A link to the data directory is how the door finds it.
                target=$(readlink -f "$path")
                case "$target" in "$data" | "$data"/*) continue ;; esac
                if writable "$target"; then echo "FAIL: the account may replace $target, which $path points to"; bad=1; fi
            fi
        done < "$list"
        # What the account did to root in the report: the program moved
        # aside and a script in its place. It must fail; and the account
        # must be able to write the data directory, or the door could not
        # save (and the tries above would prove nothing).
        if mv /usr/lib/vexline/vexline /usr/lib/vexline/vexline.orig 2>/dev/null; then
            echo "FAIL: the account moved the door program aside"; bad=1
        fi
        if printf "#!/bin/sh\necho owned\n" 2>/dev/null > /usr/bin/vexline; then
            echo "FAIL: the account wrote /usr/bin/vexline"; bad=1
        fi
        # The echo'"'"'s settings hold a packet password: the account reads
        # them, every other user may not.
        ftn=/etc/vexline/vexline-ftn.txt
        if [ ! -r "$ftn" ]; then echo "FAIL: the account cannot read $ftn"; bad=1; fi
        case "$(stat -c %a "$ftn")" in
        640) ;;
        *) echo "FAIL: $ftn is $(stat -c %a "$ftn"), not 640"; bad=1 ;;
        esac
        probe=$data/.vexline-probe.$$
        if ! : > "$probe"; then echo "FAIL: the account cannot write its data directory $data"; bad=1; fi
        rm -f "$probe"
        [ "$tried" -gt 0 ] || { echo "FAIL: no path tried"; bad=1; }
        [ "$bad" = 0 ] && echo "as $(id -un) (uid $(id -u)): $tried paths tried, none replaceable; $data writable"
        exit $bad' check "$list" /var/lib/vexline
}

case "$mode" in
layout)
    build_package "${2:-}"
    check_records
    if [ "$(id -u)" -ne 0 ]; then
        echo "not root: the package cannot be installed in a mount namespace, so the kernel's check as the account is skipped"
        exit 0
    fi
    need unshare
    need setpriv
    dpkg-deb -c "$deb" | awk '{ p = substr($6, 2); sub(/\/$/, "", p); if (p != "") print p }' > "$work/paths"
    installed_view bash -c "$(declare -f check_as_account); check_as_account $work/paths"
    ;;
layout-installed)
    [ "$(id -u)" -eq 0 ] || skip "not root"
    dpkg-query -W -f='${Status}' vexline 2>/dev/null | grep -q "install ok installed" || skip "vexline is not installed"
    chmod 0755 "$work"
    dpkg -L vexline | grep -v '^/\.$' > "$work/paths"
    check_as_account "$work/paths"
    ;;
lintian)
    need lintian
    build_package "${2:-}"
    lintian --fail-on error,warning "$deb" > "$work/lintian.txt" 2>&1 || true
    grep -v 'running with root privileges' "$work/lintian.txt" > "$work/tags.txt" || true
    if [ -s "$work/tags.txt" ]; then
        cat "$work/tags.txt"
        fail "lintian has something to say about $(basename "$deb")"
    fi
    lintian --fail-on error,warning "$deb" > /dev/null 2>&1 || fail "lintian failed on $(basename "$deb")"
    echo "lintian: $(basename "$deb") is clean ($(lintian --show-overrides "$deb" 2>/dev/null | grep -c '^O:') tags overridden, with their reason)"
    ;;
security)
    need systemd-analyze
    build_package "${2:-}"
    unit=$root/usr/lib/systemd/system/vexline@.service
    systemd-analyze security --offline=yes --no-pager "$unit" > "$work/security.txt" 2>&1 || true
    score=$(sed -n 's/^→ Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p' "$work/security.txt")
    [ -n "$score" ] || fail "no score: $(tail -5 "$work/security.txt")"
    awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }' || {
        grep '✗' "$work/security.txt"
        fail "the service's exposure is $score, more than 2.0"
    }
    echo "security: vexline@.service exposure $score (at most 2.0)"
    ;;
verify)
    need systemd-analyze
    [ "$(id -u)" -eq 0 ] || skip "not root: the units' programs cannot be laid over /usr"
    need unshare
    build_package "${2:-}"
    socket=$root/usr/lib/systemd/system/vexline.socket
    for key in MaxConnections MaxConnectionsPerSource KeepAlive NoDelay; do
        grep -q "^$key=" "$socket" || fail "the socket unit sets no $key="
    done
    installed_view systemd-analyze verify /usr/lib/systemd/system/vexline.socket \
        /usr/lib/systemd/system/vexline@.service > "$work/verify.txt" 2>&1 ||
        fail "systemd-analyze verify: $(cat "$work/verify.txt")"
    [ ! -s "$work/verify.txt" ] || fail "systemd-analyze verify: $(cat "$work/verify.txt")"
    echo "verify: vexline.socket and vexline@.service verified with the package installed"
    ;;
*)
    echo "usage: $0 layout|lintian|security|verify BUILD_DIR, or $0 layout-installed" >&2
    exit 2
    ;;
esac
