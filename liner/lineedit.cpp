#include "liner/lineedit.h"

#include "platform/pc/keys.h"

#include <algorithm>

namespace liner {

namespace {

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

} // namespace

int16_t ColorUp(int16_t color) {
    color = static_cast<int16_t>(color + 1);
    return color > 15 ? int16_t{1} : color;
}

int16_t ColorDown(int16_t color) {
    color = static_cast<int16_t>(color - 1);
    return color < 1 ? int16_t{15} : color;
}

LineEdit StartEdit(std::string_view startText, int maxLength, int16_t color) {
    LineEdit edit;
    edit.text = std::string(startText.substr(0, 255));
    edit.cursor = edit.text.size();
    edit.color = color;
    edit.maxLength = maxLength < 0 ? 0 : static_cast<size_t>(std::min(maxLength, 255));
    edit.start = std::string(startText);
    return edit;
}

LineRedraw FirstRedraw(const LineEdit& edit) {
    LineRedraw redraw;
    redraw.character = edit.cursor;
    return redraw;
}

// The cursor and colour keys never end the line. Delete takes out the
// character under the cursor and shows the rest of the line again one place
// to the left; the cursor stays, now before the next character.
LineRedraw LineEdit::Apply(EditKey key) {
    LineRedraw redraw;
    if (key.extended) {
        switch (key.code) {
        case pc::ScanUp:
            redraw.arrow = ColorArrow::Up;
            redraw.colorBefore = color;
            color = ColorUp(color);
            break;
        case pc::ScanDown:
            redraw.arrow = ColorArrow::Down;
            redraw.colorBefore = color;
            color = ColorDown(color);
            break;
        case pc::ScanRight: ++cursor; break;
        case pc::ScanLeft:
            if (cursor > 0) --cursor;
            break;
        case pc::ScanDel:
            if (cursor < text.size()) {
                RemoveAt(text, cursor + 1);
                RemoveAt(colors, cursor + 1);
                redraw.tailFrom = cursor + 1;
            }
            break;
        default: break;
        }
        cursor = std::min(cursor, text.size());
        return redraw;
    }

    switch (key.code) {
    case pc::KeyEnter: redraw.end = EditEnd::Done; return redraw;
    case pc::KeyEsc:
        text = start;
        redraw.end = EditEnd::Aborted;
        return redraw;
    case pc::KeyBackspace:
        // The rest of the line moves one place to the left, and the
        // character now left of the cursor is shown again.
        if (cursor == 0) return redraw;
        if (IsDigit(text[cursor - 1])) --digits;
        RemoveAt(text, cursor);
        RemoveAt(colors, cursor);
        --cursor;
        redraw.tailFrom = cursor + 1;
        redraw.character = cursor;
        return redraw;
    default: break;
    }

    // Typing overwrites the character under the cursor; a full line takes
    // nothing, not even inside it. Only a character that changes the text
    // is shown again.
    if (static_cast<uint8_t>(key.code) < 32 || text.size() >= maxLength) return redraw;
    if (IsDigit(key.code)) {
        if (digits >= MaxDigits) return redraw;
        ++digits;
    }
    ++cursor;
    const bool changed = cursor > text.size() || text[cursor - 1] != key.code;
    PutAt(text, cursor, key.code);
    PutAt(colors, cursor, static_cast<char>(color));
    if (changed) redraw.character = cursor;
    return redraw;
}

} // namespace liner
