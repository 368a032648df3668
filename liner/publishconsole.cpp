#include "liner/publishconsole.h"

#include "kit/state/debuglog.h"
#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "liner/userdoes.h"
#include "platform/runtime/dos.h"
#include "platform/share/consoleshare.h"

namespace liner {

namespace {

pc::ShareStatus Status() {
    return {kit::DoorState.UserName.str(), kit::TerminalState.TimeLeft, ActivityText};
}

} // namespace

void PublishConsole() {
    if (pc::ConsoleShareRunning()) return;
    std::string why;
    if (!pc::StartConsoleShare(pc::ParamStr(1), Status, {}, &why))
        kit::WriteLog("Console not shared: " + why);
}

} // namespace liner
