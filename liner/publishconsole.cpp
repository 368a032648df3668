#include "liner/publishconsole.h"

#include "console/statuspage.h"
#include "kit/state/debuglog.h"
#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "liner/userdoes.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/systemlog.h"
#include "platform/share/consoleshare.h"

namespace liner {

namespace {

pc::ShareStatus Status() {
    return {kit::DoorState.UserName.str(), kit::TerminalState.TimeLeft, ActivityText};
}

} // namespace

// How long the sysop's status rows say why the console is not shared.
constexpr int NotSharedNoteMs = 8000;

void PublishConsole() {
    if (pc::ConsoleShareRunning()) return;
    std::string why;
    if (pc::StartConsoleShare(pc::ParamStr(1), Status, {}, &why)) return;
    kit::WriteLog("Console not shared: " + why);
    // Said once a run: every menu cycle tries again, quietly.
    static bool said = false;
    if (said) return;
    said = true;
    pc::SystemLog(pc::LogLevel::Warning,
                  "node " + pc::ParamStr(1) + ": console not shared: " + why);
    console::HoldStatusNote("\xFE Console not shared with vexview: " + why, NotSharedNoteMs);
}

} // namespace liner
