#include "platform/display/screentext.h"

#include "platform/pc/bios.h"
#include "platform/pc/cp437.h"
#include "platform/pc/pcmem.h"

namespace pc {

namespace {

std::string keptRows;

// ANSI colour number of a PC colour (the low three bits).
constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Sgr(uint8_t attr) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    std::string s = "\x1b[0;";
    s += std::to_string((fg & 8 ? 90 : 30) + AnsiOfPc[fg & 7]);
    if (bg) s += ";" + std::to_string(40 + AnsiOfPc[bg]);
    return s + "m";
}

} // namespace

std::string PageRowsAsText(int first, int last) {
    VideoState v = CurrentVideo();
    std::string out;
    for (int row = first < 0 ? 0 : first; row < last && row < 25; ++row) {
        auto cell = [&](int col) {
            return static_cast<uint16_t>(v.pageOffset + row * 160 + col * 2);
        };
        auto blank = [&](int col) {
            uint8_t ch = Mem(v.segment, cell(col));
            uint8_t bg = (Mem(v.segment, uint16_t(cell(col) + 1)) >> 4) & 0x07;
            return (ch == ' ' || ch == 0) && bg == 0;
        };
        int last = 79;
        while (last >= 0 && blank(last)) --last;
        int attr = -1;
        for (int col = 0; col <= last; ++col) {
            uint8_t a = Mem(v.segment, uint16_t(cell(col) + 1));
            if (a != attr) {
                attr = a;
                out += Sgr(a);
            }
            AppendUtf8(out, Cp437ToUnicode(Mem(v.segment, cell(col))));
        }
        out += "\x1b[0m\n";
    }
    return out;
}

std::string PageAboveCursorAsText() {
    return PageRowsAsText(0, CurrentVideo().cursorRow);
}

void KeepRowsForTerminalLeftBehind(int first) {
    keptRows += PageRowsAsText(first, CurrentVideo().cursorRow);
}

std::string TakeKeptRows() {
    std::string rows;
    rows.swap(keptRows);
    return rows;
}

} // namespace pc
