#include "liner/lineeditor.h"

#include "console/readdoorkey.h"
#include "kit/terminal/delay.h"
#include "kit/terminal/dooroutput.h"
#include "liner/leave.h"
#include "liner/lineedit.h"
#include "liner/linerstate.h"
#include "liner/screenpos.h"
#include "platform/pc/keys.h"
#include "records/doorfiles.h"
#include "records/linerstore.h"

namespace liner {

namespace {

// Columns of the prompt bar, from LightbarPos.
int BarColumn() {
    return Config.XPos[LightbarPos];
}
int BarRow() {
    return Config.YPos[LightbarPos];
}
constexpr int UpArrowAt = 11, DownArrowAt = 18, ColorNameAt = 38;

uint8_t Colour(int16_t c) {
    return static_cast<uint8_t>(c & 0xFF);
}

void WriteAt(int column, int row, uint8_t foreground, std::string_view text) {
    MoveTo(column, row);
    kit::WriteColor(0, foreground, 0, text);
}

void ShowColorName(int16_t color) {
    WriteAt(BarColumn() + ColorNameAt, BarRow(), Colour(color), CurrentColorText);
}

// The arrow lights up dark and comes back white; the colour name is shown
// in the colour the picker steps from.
void FlashArrow(ColorArrow arrow, int16_t colorBefore) {
    const int at = arrow == ColorArrow::Up ? UpArrowAt : DownArrowAt;
    const char* glyph = arrow == ColorArrow::Up ? "\x1E" : "\x1F";
    WriteAt(BarColumn() + at, BarRow(), 1, glyph);
    kit::Delay(10);
    WriteAt(BarColumn() + at, BarRow(), 15, glyph);
    ShowColorName(colorBefore);
}

// The colours of the entry being added.
pc::PString<255>& SlotColors() {
    return LinerState.NewEntry.Colors;
}

// Where the line stands: character i at column columnBase + i of row, and
// what stands behind its end.
struct LinePlace {
    int columnBase;
    int row;
    char fillChar;
    uint8_t fillColour;
};

// Character i (1-based) in its colour, or in the colour drawn last when it
// has none.
void DrawCharacter(const LineEdit& edit, size_t i, const LinePlace& at) {
    uint8_t code = i <= edit.colors.size() ? static_cast<uint8_t>(edit.colors[i - 1]) : 0;
    WriteAt(at.columnBase + static_cast<int>(i), at.row, ColorAttr(code),
            std::string(1, edit.text[i - 1]));
}

// Characters from..end of the line and the fill character behind them.
void DrawTail(const LineEdit& edit, size_t from, const LinePlace& at) {
    for (size_t i = from; i <= edit.text.size(); ++i) DrawCharacter(edit, i, at);
    WriteAt(at.columnBase + static_cast<int>(edit.text.size()) + 1, at.row, at.fillColour,
            std::string(1, at.fillChar));
}

// Before each key: the colour name, the character the last key changed, and
// the cursor behind the character left of it.
void DrawBeforeKey(const LineEdit& edit, const LineRedraw& redraw, const LinePlace& at) {
    ShowColorName(edit.color);
    if (redraw.character >= 1) DrawCharacter(edit, redraw.character, at);
    MoveTo(at.columnBase + static_cast<int>(edit.cursor) + 1, at.row);
}

// Right after a key: the arrow that flashes and the rest of the line that
// moved.
void DrawAfterKey(const LineEdit& edit, const LineRedraw& redraw, const LinePlace& at) {
    if (redraw.arrow != ColorArrow::None) FlashArrow(redraw.arrow, redraw.colorBefore);
    if (redraw.tailFrom >= 1) DrawTail(edit, redraw.tailFrom, at);
}

} // namespace

uint8_t ColorAttr(uint8_t code) {
    if (code >= 1 && code <= 15) LinerState.LastColor = code;
    return LinerState.LastColor;
}

void DrawPromptBar() {
    const int c = BarColumn(), row = BarRow();
    MoveTo(c, row);
    kit::WriteColor(0, 0, 0, std::string(80, ' '));
    WriteAt(c + 4, row, 7, PromptText);
    WriteAt(c + UpArrowAt, row, 15, "\x1E");
    WriteAt(c + DownArrowAt, row, 15, "\x1F");
    ShowColorName(LinerState.CurrentColor);
}

std::string EditWallLine(int columnBase, int row, int maxLength, std::string_view startText,
                         char fillChar, uint8_t fillColour) {
    const LinePlace at{columnBase, row, fillChar, fillColour};
    LinerState.ColorBuffer = "";
    LinerState.LastColor = 0;
    SlotColors() = "";
    DrawPromptBar();

    LineEdit edit = StartEdit(startText, maxLength, LinerState.CurrentColor);
    LineRedraw redraw = FirstRedraw(edit);
    for (;;) {
        DrawBeforeKey(edit, redraw, at);
        bool extended = false;
        const char key = console::ReadDoorKey(extended);
        redraw = edit.Apply({key, extended});
        LinerState.CurrentColor = edit.color;
        SlotColors() = edit.colors;
        if (redraw.end == EditEnd::Aborted) AbortEdit();
        DrawAfterKey(edit, redraw, at);
        if (redraw.end == EditEnd::Done) break;
    }
    LinerState.ColorBuffer = edit.colors;
    return edit.text;
}

} // namespace liner
