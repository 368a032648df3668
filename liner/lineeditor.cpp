#include "liner/lineeditor.h"

#include "console/readdoorkey.h"
#include "kit/terminal/delay.h"
#include "kit/terminal/dooroutput.h"
#include "liner/leave.h"
#include "liner/linerstate.h"
#include "liner/records/doorfiles.h"
#include "liner/records/linerstore.h"
#include "liner/screenpos.h"
#include "platform/keys.h"

#include <algorithm>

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

void ShowCurrentColor() {
    WriteAt(BarColumn() + ColorNameAt, BarRow(), Colour(LinerState.CurrentColor), CurrentColorText);
}

void FlashArrow(int at, const char* arrow) {
    WriteAt(BarColumn() + at, BarRow(), 1, arrow);
    kit::Delay(10);
    WriteAt(BarColumn() + at, BarRow(), 15, arrow);
    ShowCurrentColor();
}

pc::PString<255>& SlotColors() {
    return LinerStore.Colors[LinerState.NewSlot - 1];
}

// Replaces character p (1-based) of a text, or appends it when p is past
// the end.
void PutAt(std::string& s, size_t p, char ch) {
    if (p <= s.size())
        s[p - 1] = ch;
    else
        s.push_back(ch);
}

void RemoveAt(std::string& s, size_t p) {
    if (p >= 1 && p <= s.size()) s.erase(p - 1, 1);
}

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// After a character was taken out of the line: the rest of it again, one
// place to the left, and the fill character where its end was.
void RedrawRest(const std::string& text, const std::string& colors, int columnBase, int row,
                size_t from, char fillChar, uint8_t fillColour) {
    for (size_t i = from; i <= text.size(); ++i) {
        uint8_t code = i <= colors.size() ? static_cast<uint8_t>(colors[i - 1]) : 0;
        WriteAt(columnBase + static_cast<int>(i), row, ColorAttr(code),
                std::string(1, text[i - 1]));
    }
    WriteAt(columnBase + static_cast<int>(text.size()) + 1, row, fillColour,
            std::string(1, fillChar));
}

} // namespace

uint8_t ColorAttr(uint8_t code) {
    if (code >= 1 && code <= 15) LinerState.LastColor = code;
    return LinerState.LastColor;
}

void ColorUp() {
    FlashArrow(UpArrowAt, "\x1E");
    LinerState.CurrentColor = static_cast<int16_t>(LinerState.CurrentColor + 1);
    if (LinerState.CurrentColor > 15) LinerState.CurrentColor = 1;
}

void ColorDown() {
    FlashArrow(DownArrowAt, "\x1F");
    LinerState.CurrentColor = static_cast<int16_t>(LinerState.CurrentColor - 1);
    if (LinerState.CurrentColor < 1) LinerState.CurrentColor = 15;
}

void DrawPromptBar() {
    const int c = BarColumn(), row = BarRow();
    MoveTo(c, row);
    kit::WriteColor(0, 0, 0, std::string(80, ' '));
    WriteAt(c + 4, row, 7, PromptText);
    WriteAt(c + UpArrowAt, row, 15, "\x1E");
    WriteAt(c + DownArrowAt, row, 15, "\x1F");
    ShowCurrentColor();
}

std::string EditWallLine(int columnBase, int row, int maxLength, std::string_view startText,
                         char fillChar, uint8_t fillColour) {
    LinerState.ColorBuffer = "";
    LinerState.LastColor = 0;
    int digits = 0;
    SlotColors() = "";
    DrawPromptBar();

    std::string text(startText.substr(0, 255));
    size_t p = text.size();
    std::string colors = SlotColors().str(); // the editor's own copy, by character
    std::string shown = "kut";               // so that the first pass redraws
    const size_t maxLen = maxLength < 0 ? 0 : static_cast<size_t>(std::min(maxLength, 255));

    char key = 0;
    do {
        ShowCurrentColor();
        if (text != shown) {
            if (p >= 1) {
                uint8_t code = p <= colors.size() ? static_cast<uint8_t>(colors[p - 1]) : 0;
                WriteAt(columnBase + static_cast<int>(p), row, ColorAttr(code),
                        std::string(1, text[p - 1]));
            }
            shown = text;
        }
        MoveTo(columnBase + static_cast<int>(p) + 1, row);

        bool extended = false;
        key = console::ReadDoorKey(extended);
        if (extended) {
            std::string slot = SlotColors().str();
            switch (key) {
            case pc::ScanUp: ColorUp(); break;
            case pc::ScanDown: ColorDown(); break;
            case pc::ScanRight: ++p; break;
            case pc::ScanLeft:
                if (p > 0) --p;
                break;
            case pc::ScanDel:
                if (p < text.size()) {
                    RemoveAt(text, p + 1);
                    RemoveAt(slot, p + 1);
                    RemoveAt(colors, p + 1);
                    SlotColors() = slot;
                    RedrawRest(text, colors, columnBase, row, p + 1, fillChar, fillColour);
                    shown = text;
                }
                if (p > 0) --p;
                break;
            default: break;
            }
            if (p > text.size()) p = text.size();
            key = 0; // an extended key never ends the line
            continue;
        }

        const auto k = static_cast<uint8_t>(key);
        if (key == pc::KeyBackspace) {
            if (p > 0) {
                if (IsDigit(text[p - 1])) --digits;
                std::string slot = SlotColors().str();
                RemoveAt(text, p);
                RemoveAt(slot, p);
                RemoveAt(colors, p);
                SlotColors() = slot;
                --p;
                RedrawRest(text, colors, columnBase, row, p + 1, fillChar, fillColour);
            }
        } else if (key == pc::KeyEsc) {
            text = std::string(startText);
            AbortEdit();
        } else if (k >= 32 && text.size() < maxLen) {
            bool take = true;
            if (IsDigit(key)) {
                ++digits;
                if (digits > MaxDigits) {
                    digits = MaxDigits;
                    take = false;
                }
            }
            if (take) {
                ++p;
                PutAt(text, p, key);
                PutAt(colors, p, static_cast<char>(LinerState.CurrentColor));
                std::string slot = SlotColors().str();
                PutAt(slot, p, static_cast<char>(LinerState.CurrentColor));
                SlotColors() = slot;
            }
        }
    } while (key != pc::KeyEnter && key != pc::KeyEsc);
    LinerState.ColorBuffer = colors;
    return text;
}

} // namespace liner
