#include "liner/usage.h"

#include <cstdio>
#include <cstring>

namespace liner {

namespace {

constexpr const char* HelpText =
    "Usage: vexline NODE [SECOND] [/Nnode] [/debug]\n"
    "The one-liner wall door. The BBS starts it for a caller who is on line, in\n"
    "the node's directory, where it has left DORINFO1.DEF and EXITINFO.BBS; the\n"
    "door's own files (vexline.cfg, the art) are in the directory of the\n"
    "program; the files it writes (the wall vexline.dat, its lock vexline.lck,\n"
    "the debug log) too, or in vexline.var there when that is a directory or a\n"
    "link to one.\n"
    "\n"
    "  NODE       the node number as the BBS passes it: it names the activity\n"
    "             file USERDOES.<NODE> (plain: no '/', '\\' or '..') and is *N in\n"
    "             the sysop's command templates\n"
    "  SECOND     a second parameter, *P in the command templates (for example\n"
    "             the port for a transfer protocol)\n"
    "  /Nnode     the kit's node number, three digits (/N5 is 005: DEBUG005.WKD)\n"
    "  /debug     write the debug log DEBUG<node>.WKD (also WK_DEBUG=ON)\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Environment: RA (the BBS directory holding CONFIG.RA), VEX_FOSSIL (how the\n"
    "caller's line is reached, for example COM1=stdio,telnet), VEX_LOCAL_TTY (the\n"
    "sysop's console when the standard streams are the caller's), COMSPEC,\n"
    "OUTBUFF, RASEM, VEX_CDROM, VEX_DRIVE_C..VEX_DRIVE_Z.\n"
    "\n"
    "The sysop's local screen is 80 x 25; a smaller terminal does not show all\n"
    "of it. A local log-on (COM0) needs that terminal: the sysop is the caller.\n"
    "\n"
    "Exit codes: 0 normal end (and the halting messages), 1 carrier lost, 2 time\n"
    "used up, 3 caller inactive, 4 DORINFO1.DEF missing, 5 EXITINFO.BBS missing,\n"
    "6 a directory that cannot be entered, 7 characters cannot be sent, 10 hung\n"
    "up, 255 Ctrl-Break (or no terminal for a local log-on); other numbers are\n"
    "run-time errors.\n";

bool Asked(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

} // namespace

bool AnswerInfoRequest(int argc, char** argv) {
    if (Asked(argc, argv, "--help")) {
        std::fputs(HelpText, stdout);
        return true;
    }
    if (Asked(argc, argv, "--version")) {
        std::printf("vexline %s\n", VEX_VERSION);
        return true;
    }
    return false;
}

} // namespace liner
