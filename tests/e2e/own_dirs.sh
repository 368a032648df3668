# Sourced by the test scripts that start doors, viewers, telnet nodes, tmux
# servers or file transfer programs (sh and bash alike).
#
#   vex_own_dirs NAME
#
# makes the script's own temporary directory, $TMPDIR/vextest-NAME.XXXXXX,
# as $work, and gives everything the script starts from then on directories
# of its own there in place of the user's: run/ the run directory of the
# doors' console shares (VEX_RUN_DIR), tmp/ the temporary directory (TMPDIR,
# and TMUX_TMPDIR for tmux's sockets), home/ the home (HOME);
# XDG_RUNTIME_DIR and TMUX are unset. A test door so never shows in the
# viewer of the user who runs the tests, and nothing a test starts writes to
# that user's run directory, /tmp, $TMPDIR or $HOME. The script removes
# $work when it ends.
vex_own_dirs() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/vextest-$1.XXXXXX") || exit 1
    mkdir "$work/run" "$work/tmp" "$work/home" || exit 1
    chmod 700 "$work/run"
    VEX_RUN_DIR=$work/run TMPDIR=$work/tmp TMUX_TMPDIR=$work/tmp HOME=$work/home
    export VEX_RUN_DIR TMPDIR TMUX_TMPDIR HOME
    unset XDG_RUNTIME_DIR TMUX
}
