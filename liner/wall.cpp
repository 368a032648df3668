#include "liner/wall.h"

#include "kit/terminal/dooroutput.h"
#include "liner/lineeditor.h"
#include "liner/linerstate.h"
#include "liner/macros.h"
#include "liner/safetext.h"
#include "liner/screenpos.h"
#include "records/doorfiles.h"
#include "records/linerstore.h"
#include "records/textfit.h"

#include <string>

namespace liner {

namespace {

const std::string Dots40(40, DotChar);
const std::string Dots64(64, DotChar);

void WriteAt(int column, int row, uint8_t foreground, std::string_view text) {
    MoveTo(column, row);
    kit::WriteColor(0, foreground, 0, text);
}

// A name from outside fitted to its width: made safe first, so that only
// its whole colour codes count as taking no room, and again after the fit,
// which may cut a code at the end.
std::string ShownName(std::string_view name, int width) {
    return SafeNameText(PadName(SafeNameText(name), width));
}

// Draws every filled slot of the wall in memory. Over a wall already on the
// screen each line is followed by blanks to the full width, so no tail of
// the line that stood there before is left.
void DrawSlots(bool overOldWall) {
    LinerState.WallRow = 0;
    LinerState.LastColor = 7;
    LinerState.CurrentColor = Config.FirstColor;
    const uint8_t fg = Lo8(Config.Foreground);
    const size_t most = Lo8(Config.LengthLines);
    for (int k = 0; k < SlotCount; ++k) {
        const int row = LinerState.WallRow;
        WriteAt(Config.XPos[NamesPos], Config.YPos[NamesPos] + row, fg,
                ShownName(LinerStore.Names[k].view(), WallNameWidth));
        MoveTo(Config.XPos[LinesPos], Config.YPos[LinesPos] + row);
        if (LinerStore.Names[k].empty()) break;
        LinerState.WorkLine = LinerStore.Lines[k];
        LinerState.ColorBuffer = LinerStore.Colors[k];
        if (Config.MacrosOn) ExpandMacros();
        // The line and the values its macros put in come from outside.
        const std::string line = SafeLineText(LinerState.WorkLine.view());
        const std::string_view colors = LinerState.ColorBuffer.view();
        size_t i = 0;
        for (; i < line.size() && i < most; ++i) {
            uint8_t code = i < colors.size() ? static_cast<uint8_t>(colors[i]) : 0;
            kit::WriteColor(0, ColorAttr(code), 0, std::string_view(line).substr(i, 1));
        }
        if (overOldWall && i < most) kit::WriteColor(0, 7, 0, std::string(most - i, ' '));
        LinerState.WallRow = static_cast<int16_t>(LinerState.WallRow + 1);
    }
}

} // namespace

void DrawWall() {
    LoadFiles();
    DrawSlots(false);
}

void ScrollWall() {
    ScrollSlots(LinerStore);
    DrawSlots(true);
}

void AddLine() {
    int slot = FirstFreeSlot(LinerStore);
    if (slot == 0) {
        ScrollWall();
        slot = SlotCount;
    }
    LinerState.NewSlot = static_cast<int16_t>(slot);
    LinerState.WallRow = static_cast<int16_t>(slot);
    const int k = slot - 1;
    const int nameRow = Config.YPos[NamesPos] + k;
    const int lineRow = Config.YPos[LinesPos] + k;
    const int nameColumn = Config.XPos[NamesPos];
    const uint8_t fg = Lo8(Config.Foreground);
    const int lengthNames = Lo8(Config.LengthNames);
    const int lengthLines = Lo8(Config.LengthLines);

    WriteAt(nameColumn, nameRow, fg, PadVisible(Dots40, lengthNames));
    if (LinerState.SignWithName) {
        LinerStore.Names[k] = SafeNameText(DoorExitInfo.Name.view());
        WriteAt(nameColumn, nameRow, fg, ShownName(LinerStore.Names[k].view(), lengthNames));
    } else if (LinerState.SignWithHandle) {
        LinerStore.Names[k] = SafeNameText(DoorExitInfo.Handle.view());
        WriteAt(nameColumn, nameRow, fg, ShownName(LinerStore.Names[k].view(), WallNameWidth));
    }

    WriteAt(Config.XPos[LinesPos], lineRow, fg, PadVisible(Dots64, lengthLines));
    std::string text =
        EditWallLine(Config.XPos[LinesPos] - 1, lineRow, lengthLines, "", DotChar, 7);
    LinerState.EditBuffer = text;
    LinerState.AddAllowed = false;
    LinerStore.Lines[k] = text;
}

} // namespace liner
