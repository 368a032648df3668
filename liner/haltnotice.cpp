#include "liner/haltnotice.h"

#include "kit/state/haltnotice.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/fossillink.h"
#include "platform/display/display.h"
#include "platform/fossil/fossil.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/systemlog.h"

#include <cstdio>

namespace liner {

namespace {

constexpr const char* NotAvailable =
    "\r\nThe door is not available at the moment; please try again later.\r\n";

} // namespace

void TellTheHalt(const std::string& message) {
    if (pc::ActiveDisplay() == pc::DisplayKind::Headless) {
        if (!pc::FossilSharesStandardError()) {
            std::fprintf(stderr, "vexline: %s\n", message.c_str());
            std::fflush(stderr);
        }
        pc::SystemLog(pc::LogLevel::Error, "node " + pc::ParamStr(1) + ": " + message);
    }
    if (kit::TerminalState.LocalMode) return;
    if (!kit::TerminalState.FossilPresent && !kit::OpenComm()) return;
    kit::SendString(NotAvailable);
    kit::WaitOutputSent();
}

void InstallHaltNotice() {
    kit::HaltNotice = TellTheHalt;
}

} // namespace liner
