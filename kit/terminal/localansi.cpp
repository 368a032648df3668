#include "kit/terminal/localansi.h"

#include "platform/display/textcon.h"

namespace kit {

LocalAnsiState LocalAnsiColors;

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

uint8_t WindowWidth() {
    return uint8_t(pc::TextConsole.WindRight - pc::TextConsole.WindLeft + 1);
}
uint8_t WindowHeight() {
    return uint8_t(pc::TextConsole.WindBottom - pc::TextConsole.WindTop + 1);
}

// Moves the cursor unless the target lies off the screen.
void MoveTo(int x, int y) {
    if (x < 1 || y < 1 || x > WindowWidth() || y > WindowHeight()) return;
    pc::GotoXY(uint8_t(x), uint8_t(y));
}

// n for the cursor moves: the number after "[", 1 when the final letter
// follows directly.
int MoveCount(std::string_view seq) {
    if (seq.size() < 2 || !IsDigit(seq[1])) return 1;
    return AnsiNumber(seq, 1);
}

void SetColors(std::string_view seq) {
    LocalAnsiState& s = LocalAnsiColors;
    // Parameters: after the "[" and after every ";".
    size_t pos = 1;
    for (;;) {
        uint8_t p = AnsiNumber(seq, pos);
        if (p >= 30 && p <= 37) {
            s.Foreground = AnsiToPc[p - 30];
            if (s.Bold) s.Foreground = uint8_t(s.Foreground + 8);
        } else if (p >= 40 && p <= 47) {
            s.Background = AnsiToPc[p - 40];
        } else if (p == 0) {
            s.Bold = false;
            s.Blink = false;
            s.Foreground = 7;
            s.Background = 0;
        } else if (p == 1) {
            s.Bold = true;
        } else if (p == 5) {
            s.Blink = true;
        }
        while (pos < seq.size() && seq[pos] != ';') ++pos;
        if (pos == seq.size()) break;
        ++pos;
    }
    if (s.Bold && s.Foreground < 8) s.Foreground = uint8_t(s.Foreground + 8);
    if (s.Blink && s.Foreground < 16) s.Foreground = uint8_t(s.Foreground + 16);
    pc::TextBackground(s.Background);
    if (s.Foreground >= 16)
        pc::TextColor(uint8_t((s.Foreground & 0x0F) | pc::Blink));
    else
        pc::TextColor(s.Foreground);
}

} // namespace

uint8_t AnsiNumber(std::string_view seq, size_t pos) {
    uint8_t v = 0;
    for (size_t i = pos; i < pos + 2 && i < seq.size() && IsDigit(seq[i]); ++i)
        v = uint8_t(v * 10 + (seq[i] - '0'));
    return v;
}

void LocalAnsi(std::string_view seq) {
    if (seq.empty()) return;
    char final = seq.back();
    // Colours and clears need no cursor position (most sequences of a
    // file are colours).
    switch (final) {
    case 'm': SetColors(seq); return;
    case 'J': pc::ClrScr(); return;
    case 'K': pc::ClrEol(); return;
    default: break;
    }
    int x = pc::WhereX(), y = pc::WhereY();
    switch (final) {
    case 'A': {
        int n = MoveCount(seq);
        if (n > y) n = y;
        MoveTo(x, y - n);
        break;
    }
    case 'B': MoveTo(x, y + MoveCount(seq)); break;
    case 'C': MoveTo(x + MoveCount(seq), y); break;
    case 'D': {
        int n = MoveCount(seq);
        if (n > x) n = x;
        MoveTo(x - n, y);
        break;
    }
    case 'H':
    case 'f': {
        int row = AnsiNumber(seq, 1);
        if (row == 0) row = 1;
        int col = 1;
        size_t semi = seq.find(';');
        if (semi != std::string_view::npos) col = AnsiNumber(seq, semi + 1);
        MoveTo(col, row);
        break;
    }
    case 's':
        LocalAnsiColors.SavedX = uint8_t(x);
        LocalAnsiColors.SavedY = uint8_t(y);
        LocalAnsiColors.HaveSaved = true;
        break;
    case 'u':
        // Before any save there is no stored place: the cursor stays.
        if (LocalAnsiColors.HaveSaved) MoveTo(LocalAnsiColors.SavedX, LocalAnsiColors.SavedY);
        break;
    default: break;
    }
}

void LocalColor(uint8_t background, uint8_t foreground, uint8_t blink) {
    LocalAnsiState& s = LocalAnsiColors;
    // The sequence resets (or, bright and blinking, sets bold and blink
    // afresh), then names the colour's low three bits.
    s.Bold = foreground > 7;
    s.Blink = blink == 1;
    const uint8_t low = uint8_t((s.Bold ? foreground - 8 : foreground) & 7);
    s.Foreground = uint8_t(low + (s.Bold ? 8 : 0) + (s.Blink ? 16 : 0));
    s.Background = uint8_t(background & 7);
    pc::TextBackground(s.Background);
    pc::TextColor(s.Blink ? uint8_t((s.Foreground & 0x0F) | pc::Blink) : s.Foreground);
}

void ResetLocalAnsi() {
    LocalAnsiColors.Bold = false;
    LocalAnsiColors.Blink = false;
}

} // namespace kit
