#include "vexcfg/cfgargs.h"

#include "vexcfg/cfgmain.h"

#include <cstdio>
#include <cstring>

namespace vexcfg {

namespace {

constexpr const char* HelpText =
    "Usage: vexcfg\n"
    "The editor of vexline.cfg, the look of the vexline door: its menu texts,\n"
    "positions, colours, widths and the macro switch.\n"
    "\n"
    "Run it in the door's directory: it edits the vexline.cfg in the current\n"
    "directory, and makes one of 209 zero bytes there when there is none. It\n"
    "takes no parameters and needs a terminal of at least 80 x 25.\n"
    "\n"
    "Keys: Enter goes to the next field; Left and Right change a number (and\n"
    "move in a text); Space switches the macros on or off; Esc saves and\n"
    "leaves (dropping the changes of the text field it is pressed in); Ctrl-C\n"
    "leaves without saving.\n"
    "\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Exit codes: 0 saved; 1 no usable terminal; 2 a parameter it does not take;\n"
    "255 Ctrl-C or the terminal lost, nothing saved; other numbers are run-time\n"
    "errors (100: vexline.cfg is too short, 5: access denied).\n";

} // namespace

bool AnswerArguments(int argc, char** argv, int& code) {
    if (argc < 2) return false;
    code = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(HelpText, stdout);
            return true;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vexcfg %s\n", VEXCFG_VERSION);
            return true;
        }
    }
    std::fprintf(stderr,
                 "vexcfg: it takes no parameters (%s): it edits vexline.cfg in the current "
                 "directory; see vexcfg --help\n",
                 argv[1]);
    code = 2;
    return true;
}

} // namespace vexcfg
