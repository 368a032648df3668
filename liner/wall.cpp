#include "liner/wall.h"

#include "kit/terminal/dooroutput.h"
#include "liner/lineeditor.h"
#include "liner/linerstate.h"
#include "liner/macros.h"
#include "liner/screenpos.h"
#include "records/doorfiles.h"
#include "records/linerstore.h"
#include "records/safetext.h"
#include "records/textfit.h"
#include "records/wallline.h"

#include <string>

namespace liner {

namespace {

const std::string Dots40(40, DotChar);
const std::string Dots64(64, DotChar);

void WriteAt(int column, int row, uint8_t foreground, std::string_view text) {
    MoveTo(column, row);
    kit::WriteColor(0, foreground, 0, text);
}

} // namespace

// A name from outside fitted to its width: made safe first, so that only
// its whole colour codes count as taking no room, and again after the fit,
// which may cut a code at the end.
std::string ShownName(std::string_view name, int width) {
    return SafeNameText(PadName(SafeNameText(name), width));
}

std::vector<ColorRun> ShownRuns(std::string_view text, std::string_view colors, size_t most,
                                uint8_t& lastColor) {
    std::string line(text), shownColors(colors);
    if (Config.MacrosOn) ExpandMacros(line, shownColors);
    // The line and the values its macros put in come from outside.
    return LineRuns(SafeLineText(line), shownColors, most, lastColor);
}

size_t DrawLine(std::string_view text, std::string_view colors, size_t most, uint8_t& lastColor) {
    std::string shown, foregrounds;
    for (const ColorRun& run : ShownRuns(text, colors, most, lastColor)) {
        shown += run.text;
        foregrounds.append(run.text.size(), static_cast<char>(run.color));
    }
    kit::WriteEachColored(shown, foregrounds);
    return shown.size();
}

void DrawSlots(const LinerStoreRecord& wall, bool overOldWall) {
    LinerState.WallRow = 0;
    LinerState.CurrentColor = Config.FirstColor;
    uint8_t lastColor = 7;
    const uint8_t fg = Lo8(Config.Foreground);
    const size_t most = Lo8(Config.LengthLines);
    for (int k = 0; k < SlotCount; ++k) {
        const int row = LinerState.WallRow;
        WriteAt(Config.XPos[NamesPos], Config.YPos[NamesPos] + row, fg,
                ShownName(wall.Names[k].view(), WallNameWidth));
        MoveTo(Config.XPos[LinesPos], Config.YPos[LinesPos] + row);
        if (wall.Names[k].empty()) break;
        const size_t i = DrawLine(wall.Lines[k].view(), wall.Colors[k].view(), most, lastColor);
        if (overOldWall && i < most) kit::WriteColor(0, 7, 0, std::string(most - i, ' '));
        LinerState.WallRow = static_cast<int16_t>(LinerState.WallRow + 1);
    }
}

void DrawWall() {
    LoadFiles();
    DrawSlots(LinerStore, false);
}

void ScrollWall() {
    ScrollSlots(LinerStore);
    DrawSlots(LinerStore, true);
}

void AddLine() {
    int slot = FirstFreeSlot(LinerStore);
    if (slot == 0) {
        ScrollWall();
        slot = SlotCount;
    }
    LinerState.NewSlot = static_cast<int16_t>(slot);
    LinerState.WallRow = static_cast<int16_t>(slot);
    LinerState.NewEntry = SlotEntry(LinerStore, slot);
    WallEntry& entry = LinerState.NewEntry;
    const int k = slot - 1;
    const int nameRow = Config.YPos[NamesPos] + k;
    const int lineRow = Config.YPos[LinesPos] + k;
    const int nameColumn = Config.XPos[NamesPos];
    const uint8_t fg = Lo8(Config.Foreground);
    const int lengthNames = Lo8(Config.LengthNames);
    const int lengthLines = Lo8(Config.LengthLines);

    WriteAt(nameColumn, nameRow, fg, PadVisible(Dots40, lengthNames));
    if (LinerState.SignWithName) {
        entry.Name = SafeNameText(DoorExitInfo.Name.view());
        WriteAt(nameColumn, nameRow, fg, ShownName(entry.Name.view(), lengthNames));
    } else if (LinerState.SignWithHandle) {
        entry.Name = SafeNameText(DoorExitInfo.Handle.view());
        WriteAt(nameColumn, nameRow, fg, ShownName(entry.Name.view(), WallNameWidth));
    }

    WriteAt(Config.XPos[LinesPos], lineRow, fg, PadVisible(Dots64, lengthLines));
    std::string text =
        EditWallLine(Config.XPos[LinesPos] - 1, lineRow, lengthLines, "", DotChar, 7);
    LinerState.EditBuffer = text;
    LinerState.AddAllowed = false;
    entry.Line = text;
}

} // namespace liner
