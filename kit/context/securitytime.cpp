// SetSecurity, AddTime and SubtractTime: the caller's security level and
// time changed in EXITINFO.BBS and in DORINFO1.DEF together, so the BBS
// reads the same values from both when the door returns.
#include "kit/context/securitytime.h"
#include "kit/state/doorstate.h"
#include "kit/state/dorinfofile.h"
#include "kit/state/exitinfo.h"
#include "kit/state/exitinfofile.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/statusline.h"
#include "kit/terminal/supervision.h"
#include "platform/runtime/runtime.h"

#include <functional>
#include <string>

namespace kit {

namespace {

// The record changed in place; a missing file ends the program with code 5.
void ChangeExitInfo(const std::function<void(ExitInfoRecord&)>& change) {
    if (!FileExists(ExitInfoFileName)) pc::Halt(ExitNoExitInfo);
    UpdateExitInfo(change);
}

// Replaces one line (1-based) of DORINFO1.DEF and rewrites its twelve lines.
void UpdateDorinfoLine(int number, const std::string& text) {
    if (!FileExists(DorinfoFileName)) pc::Halt(ExitNoDorinfo);
    DorinfoLines lines;
    ReadDorinfoLines(lines);
    lines.Line[number - 1] = text;
    WriteDorinfoLines(lines);
}

// Line 12 never receives a negative number. TimeLeft has already been
// changed; the drop-file reader takes the new minutes as its own, so the
// next read does not count the change again.
void WriteTimeLimit(uint16_t timeLimit) {
    auto asSigned = static_cast<int16_t>(timeLimit);
    const int16_t minutes = asSigned > 0 ? asSigned : int16_t{0};
    UpdateDorinfoLine(12, std::to_string(minutes));
    TerminalState.DropFileTimeRead = true;
    TerminalState.DropFileTimeLeft = minutes;
}

// The record's time limit is read as signed minutes, as line 12 of
// DORINFO1.DEF takes it; the sum stops at the largest and smallest values.
uint16_t AddToLimit(uint16_t timeLimit, long minutes) {
    return static_cast<uint16_t>(ClampMinutes(long{static_cast<int16_t>(timeLimit)} + minutes));
}

void RedrawStatusLine() {
    if (TerminalState.StatusLineOn) DrawStatusLine();
}

} // namespace

void SetSecurity(uint16_t level) {
    ChangeExitInfo([&](ExitInfoRecord& rec) { rec.Security = level; });
    UpdateDorinfoLine(11, std::to_string(level));
    DoorState.SecurityLevel = level;
    RedrawStatusLine();
}

void AddTime(int16_t minutes) {
    uint16_t timeLimit = 0;
    ChangeExitInfo([&](ExitInfoRecord& rec) {
        rec.Elapsed = ClampMinutes(long{rec.Elapsed} - minutes);
        rec.TimeLimit = AddToLimit(rec.TimeLimit, minutes);
        TerminalState.TimeLeft = ClampMinutes(long{TerminalState.TimeLeft} + minutes);
        timeLimit = rec.TimeLimit;
    });
    WriteTimeLimit(timeLimit);
    RedrawStatusLine();
}

void SubtractTime(int16_t minutes) {
    uint16_t timeLimit = 0;
    ChangeExitInfo([&](ExitInfoRecord& rec) {
        rec.Elapsed = ClampMinutes(long{rec.Elapsed} + minutes);
        rec.TimeLimit = AddToLimit(rec.TimeLimit, -long{minutes});
        timeLimit = rec.TimeLimit;
    });
    WriteTimeLimit(timeLimit);
    TerminalState.TimeLeft = ClampMinutes(long{TerminalState.TimeLeft} - minutes);
    RedrawStatusLine();
}

} // namespace kit
