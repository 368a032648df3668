#include "vexcfg/cfgterm.h"

#include "platform/display/display.h"
#include "platform/pc/bios.h"
#include "platform/runtime/runtime.h"

#include <cstdio>
#include <string>

namespace vexcfg {

namespace {

pc::ExitProcType savedExit = nullptr;

void TerminalExit() {
    pc::ExitProc = savedExit;
    if (pc::ActiveDisplay() != pc::DisplayKind::Terminal) return;
    // Only a planned end has closing lines to leave on the terminal; the
    // form of an interrupted session is not kept.
    bool planned = pc::ExitCode == pc::ExitNormal && !pc::ErrorAddrSet;
    pc::KeepScreenOnExit(planned);
    pc::StopDisplay();
}

} // namespace

void StartTerminal() {
    std::string why;
    if (pc::StartOwnTerminal(why)) return;
    std::fprintf(stderr,
                 "vexcfg: %s. vexcfg is a full-screen editor and needs a terminal of at least "
                 "80 x 25 (over ssh: ssh -t); nothing was changed.\n",
                 why.c_str());
    pc::Halt(ExitNoTerminal);
}

void InstallTerminalExit() {
    savedExit = pc::ExitProc;
    pc::ExitProc = TerminalExit;
    if (pc::ActiveDisplay() != pc::DisplayKind::Terminal) return;
    // A closed terminal ends the session; the key wait returns and sees the
    // break.
    pc::BreakOnHangUp();
}

} // namespace vexcfg
