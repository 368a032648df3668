#include "liner/leave.h"

#include "directvideo/directvideo.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/dooroutput.h"
#include "liner/screenpos.h"
#include "liner/wallsave.h"
#include "platform/display/screentext.h"
#include "platform/pc/bios.h"
#include "platform/runtime/runtime.h"
#include "records/doorfiles.h"
#include "records/linerstore.h"

#include <algorithm>
#include <string>

namespace liner {

namespace {

// The row the line editor's closing lines start on: the prompt bar (its
// colour prompt is no longer true) when it stands below the wall, else the
// row after the wall; never so low that the second line scrolls the screen.
int NoticeRow() {
    const int names = Config.YPos[NamesPos], lines = Config.YPos[LinesPos]; // packed fields
    const int wallEnd = std::max(names, lines) + SlotCount - 1;
    const int bar = Config.YPos[LightbarPos];
    return std::clamp(bar > wallEnd ? bar : wallEnd + 1, 1, 24);
}

// A closing line on a row of its own: for an ANSI caller the row is
// blanked first, so nothing of what stood there is left beside it.
void NoticeLine(int row, uint8_t foreground, std::string_view text) {
    if (kit::TerminalState.GraphicsMode) {
        MoveTo(1, row);
        kit::WriteColor(0, foreground, 0, std::string(NoticeWidth, ' '));
        MoveTo(1, row);
    }
    kit::WriteLnColor(0, foreground, 0, text);
}

} // namespace

// USERDOES.<node> goes with the exit report, as at every end.
void LeaveDoor() {
    kit::ClearScreen();
    kit::WriteLnColor(0, 11, 0, TitleLine);
    kit::WriteLnColor(0, 10, 0, LineNotSaved() ? NotSavedLine : AdvertLine1);
    kit::WriteLnColor(0, 7, 0, AdvertLine2);
    pc::KeepRowsForTerminalLeftBehind(0);
    dv::WaitHundredths(30);
    pc::Halt(pc::ExitNormal);
}

// The screen is not cleared: the lines start on a fresh row below the wall.
void AbortEdit() {
    // A plain caller's cursor stands behind the typed text.
    if (!kit::TerminalState.GraphicsMode) kit::SendCrLf();
    const int row = NoticeRow();
    NoticeLine(row, 11, TitleLine);
    NoticeLine(row + 1, 7, AdvertLine2);
    pc::KeepRowsForTerminalLeftBehind(row - 1);
    pc::Halt(pc::ExitNormal);
}

} // namespace liner
