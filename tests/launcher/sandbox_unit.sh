#!/usr/bin/env bash
# Runs a command under the restrictions of a systemd service unit, as far as
# they can be applied without systemd (the test telnet_node_sandboxed):
#
#   unshare --mount --uts --ipc --net --pid --fork --kill-child \
#       sandbox_unit.sh UNIT ROOT POSTINST BOXES -- COMMAND [ARG...]
#
# As root, in the namespaces unshare made (ProtectHostname=, a private IPC
# namespace, PrivateNetwork=: the caller's connection comes in as the
# standard streams, and a process namespace for ProtectProc=):
#
#  - ROOT, an unpacked package, lies over /usr, /etc, /var and /run:
#    overlays whose upper layers are in a fresh directory under BOXES, so
#    the unit's absolute paths name the package's files and whatever is
#    written there can be seen afterwards (BOXES/*/usr/upper and so on);
#  - POSTINST configure runs there: the account, the data directory;
#  - then the unit's own settings: RuntimeDirectory= (with %i "sandbox")
#    and RuntimeDirectoryMode=, PrivateDevices=, PrivateTmp=,
#    ProtectHome=, ProtectProc= and ProcSubset=, ProtectSystem=strict with
#    ReadWritePaths= (every other mount read-only, /sys too: that is
#    ProtectKernelTunables= and ProtectControlGroups= as well), UMask=,
#    TasksMax= (as the account's process limit), User=, Group=,
#    NoNewPrivileges=, an empty CapabilityBoundingSet=.
#
# Not applied, as they need systemd: SystemCallFilter=,
# RestrictAddressFamilies=, MemoryDenyWriteExecute=, LockPersonality=,
# RestrictNamespaces= and the other settings made with seccomp, MemoryMax=,
# IPAddressDeny=, PrivateUsers=, RuntimeMaxSec=. A setting with a value
# this script does not know stops it. One line "sandbox: ..." on standard
# error names what was applied.
set -euo pipefail
unit=${1:?unit} root=${2:?root} postinst=${3:?postinst} boxes=${4:?boxes}
shift 4
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "sandbox_unit.sh: no command" >&2; exit 2; }

die() { echo "sandbox_unit.sh: $*" >&2; exit 1; }
# The unit is read once: the private /tmp hides where it is.
unit_text=$(cat "$unit")
setting() { sed -n "s/^$1=//p" <<<"$unit_text" | tail -1; }
on() { case "$(setting "$1")" in yes | true | 1 | on) return 0 ;; *) return 1 ;; esac; }
applied=()

box=$(mktemp -d "$boxes/box.XXXXXX")
chmod 0755 "$box"
# The package over the machine's system directories, its postinst run.
. "$(dirname "$0")/../packaging/package_overlay.sh"
package_overlay "$root" "$box" "$postinst" "$box/postinst.log"
cat "$box/postinst.log" >&2

user=$(setting User) group=$(setting Group)
[ -n "$user" ] && [ -n "$group" ] || die "the unit names no User= and Group="
getent passwd "$user" >/dev/null || die "the postinst made no account $user"
applied+=("User=$user" "Group=$group")

# RuntimeDirectory=: made for the account, writable under ProtectSystem=.
writable=()
if [ -n "$(setting RuntimeDirectory)" ]; then
    run=/run/$(setting RuntimeDirectory)
    run=${run//%i/sandbox}
    mkdir -p "$run"
    chown "$user:$group" "$run"
    mode=$(setting RuntimeDirectoryMode)
    chmod "${mode:-0755}" "$run"
    export RUNTIME_DIRECTORY=$run
    writable+=("$run")
    applied+=("RuntimeDirectory=$run")
fi

# PrivateDevices=: a /dev of its own with the basic devices and a
# pseudo-terminal instance of its own.
if on PrivateDevices; then
    dev=$box/dev
    mkdir -p "$dev"
    mount -t tmpfs -o mode=0755,nosuid,noexec tmpfs "$dev"
    for node in null zero full random urandom tty; do
        touch "$dev/$node"
        mount --bind "/dev/$node" "$dev/$node"
    done
    mkdir -p "$dev/pts" "$dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$dev/pts"
    ln -s pts/ptmx "$dev/ptmx"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dev/shm"
    ln -s /proc/self/fd "$dev/fd"
    ln -s /proc/self/fd/0 "$dev/stdin"
    ln -s /proc/self/fd/1 "$dev/stdout"
    ln -s /proc/self/fd/2 "$dev/stderr"
    ln -s /run/systemd/journal/dev-log "$dev/log"
    mount --move "$dev" /dev
    applied+=("PrivateDevices=yes")
elif [ -n "$(setting PrivateDevices)" ]; then
    die "PrivateDevices=$(setting PrivateDevices) is not known here"
fi

# PrivateTmp=: a /tmp and /var/tmp of its own (after everything else that
# lives under /tmp here was used).
if on PrivateTmp; then
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /tmp
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /var/tmp
    writable+=(/tmp /var/tmp)
    applied+=("PrivateTmp=yes")
fi

# ProtectHome=yes: the homes empty and closed.
case "$(setting ProtectHome)" in
yes | true)
    for home in /home /root /run/user; do
        [ -d "$home" ] && mount -t tmpfs -o ro,mode=0000 tmpfs "$home"
    done
    applied+=("ProtectHome=yes")
    ;;
"") ;;
*) die "ProtectHome=$(setting ProtectHome) is not known here" ;;
esac

# ProtectProc= and ProcSubset=: a /proc of this process namespace only,
# other users' processes hidden, nothing but the processes.
proc_options=nosuid,nodev,noexec
case "$(setting ProtectProc)" in
invisible | noaccess | ptraceable) proc_options+=",hidepid=$(setting ProtectProc)" ;;
"" | default) ;;
*) die "ProtectProc=$(setting ProtectProc) is not known here" ;;
esac
case "$(setting ProcSubset)" in
pid) proc_options+=",subset=pid" ;;
"" | all) ;;
*) die "ProcSubset=$(setting ProcSubset) is not known here" ;;
esac
mount -t proc -o "$proc_options" proc /proc
applied+=("proc:$proc_options")

# ProtectSystem=strict with ReadWritePaths=: every mount read-only but the
# API file systems /proc and /dev, the private /tmp and the writable paths.
case "$(setting ProtectSystem)" in
strict)
    for path in $(setting ReadWritePaths); do
        path=${path#-}
        [ -d "$path" ] || die "ReadWritePaths=$path is not there"
        writable+=("$path")
    done
    for path in "${writable[@]}"; do
        mount --bind "$path" "$path"
    done
    ro=0
    while read -r target; do
        target=$(printf '%b' "$target")
        case "$target" in /proc | /proc/* | /dev | /dev/*) continue ;; esac
        keep=0
        for path in "${writable[@]}"; do [ "$target" = "$path" ] && keep=1; done
        [ "$keep" = 1 ] && continue
        if mount -o remount,bind,ro "$target" 2>/dev/null; then
            ro=$((ro + 1))
        else
            case "$target" in / | /usr | /etc | /var | /run) die "cannot make $target read-only" ;; esac
        fi
    done < <(findmnt -rn -o TARGET)
    applied+=("ProtectSystem=strict ($ro mounts read-only; writable: ${writable[*]})")
    ;;
"") ;;
*) die "ProtectSystem=$(setting ProtectSystem) is not known here" ;;
esac

umask_value=$(setting UMask)
if [ -n "$umask_value" ]; then
    umask "$umask_value"
    applied+=("UMask=$umask_value")
fi

limit=()
tasks=$(setting TasksMax)
if [ -n "$tasks" ]; then
    limit=(prlimit "--nproc=$tasks:$tasks")
    applied+=("TasksMax=$tasks (process limit)")
fi

privileges=(--reuid="$user" --regid="$group" --init-groups)
if on NoNewPrivileges; then
    privileges+=(--no-new-privs)
    applied+=("NoNewPrivileges=yes")
fi
if grep -qx 'CapabilityBoundingSet=' <<<"$unit_text"; then
    privileges+=(--bounding-set=-all --inh-caps=-all)
    applied+=("CapabilityBoundingSet=")
fi

home=$(getent passwd "$user" | cut -d: -f6)
export HOME=$home USER=$user LOGNAME=$user SHELL=/usr/sbin/nologin
echo "sandbox: ${applied[*]}" >&2
exec "${limit[@]}" setpriv "${privileges[@]}" -- "$@"
