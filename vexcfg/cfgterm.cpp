#include "vexcfg/cfgterm.h"

#include "platform/bios.h"
#include "platform/display.h"
#include "platform/runtime.h"

#include <csignal>
#include <cstdio>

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

extern "C" void OnHangUp(int) {
    pc::RaiseBreak();
}

void InstallTerminalExit() {
    savedExit = pc::ExitProc;
    pc::ExitProc = TerminalExit;
    if (pc::ActiveDisplay() != pc::DisplayKind::Terminal) return;
    struct sigaction sa {};
    sa.sa_handler = OnHangUp;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // the key wait returns and sees the break
    sigaction(SIGHUP, &sa, nullptr);
}

} // namespace vexcfg
