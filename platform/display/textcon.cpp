#include "platform/display/textcon.h"

#include "platform/pc/bios.h"
#include "platform/pc/intr.h"
#include "platform/pc/pcmem.h"
#include "platform/pc/regs.h"

#include <algorithm>

namespace pc {

TextConsoleState TextConsole;

namespace {

OutputHook outputHook = nullptr;

struct Cursor {
    uint8_t col, row; // 0-based screen position
};

// Where the text routines write: the active page, read straight from the
// BIOS data area (they need nothing else of the video state).
struct TextPage {
    uint16_t segment, offset;
    uint8_t page;
};

TextPage ActiveTextPage() {
    return {VideoSegFor(Mem(BiosSeg, BdaVideoMode)), MemW(BiosSeg, BdaPageStart),
            static_cast<uint8_t>(Mem(BiosSeg, BdaActivePage) & 7)};
}

Cursor GetCursor(const TextPage& v) {
    uint16_t pos = MemW(BiosSeg, uint16_t(BdaCursorPos + v.page * 2));
    return {Lo(pos), Hi(pos)};
}

Cursor GetCursor() {
    return GetCursor(ActiveTextPage());
}

void PutCursor(const TextPage& v, Cursor c) {
    SetMemW(BiosSeg, uint16_t(BdaCursorPos + v.page * 2), Word(c.row, c.col));
}

// The page is looked up once per string: writing text changes neither the
// mode nor the page.
void PutCell(const TextPage& v, uint8_t col, uint8_t row, uint8_t ch, uint8_t attr) {
    if (col > 79 || row > 24) return;
    uint16_t ofs = uint16_t(v.offset + row * 160 + col * 2);
    Mem(v.segment, ofs) = ch;
    Mem(v.segment, uint16_t(ofs + 1)) = attr;
}

void ScrollUp() {
    const TextConsoleState& t = TextConsole;
    Registers r;
    r.ax = Word(0x06, 1);
    r.bx = Word(t.TextAttr, 0);
    r.cx = Word(t.WindTop, t.WindLeft);
    r.dx = Word(t.WindBottom, t.WindRight);
    Intr(0x10, r);
}

// Keeps the cursor inside the window (after Window or a BIOS move).
Cursor Clamp(Cursor c) {
    const TextConsoleState& t = TextConsole;
    if (c.col < t.WindLeft || c.col > t.WindRight) c.col = t.WindLeft;
    if (c.row < t.WindTop) c.row = t.WindTop;
    if (c.row > t.WindBottom) c.row = t.WindBottom;
    return c;
}

void Put(const TextPage& v, Cursor& c, char ch) {
    TextConsoleState& t = TextConsole;
    switch (static_cast<unsigned char>(ch)) {
    case '\r': c.col = t.WindLeft; return;
    case '\n': break;
    case 8:
        if (c.col > t.WindLeft) --c.col;
        return;
    case 7: Bell(); return;
    default:
        PutCell(v, c.col, c.row, static_cast<uint8_t>(ch), t.TextAttr);
        if (c.col < t.WindRight) {
            ++c.col;
            return;
        }
        c.col = t.WindLeft;
        break;
    }
    if (c.row < t.WindBottom)
        ++c.row;
    else
        ScrollUp();
}

// Ordinary characters that stay on the cursor's row go straight into its
// cells; stops before a control character the console acts on, and before
// the window's last column (where Put wraps). Returns the count written.
size_t PutRun(const TextPage& v, Cursor& c, std::string_view text) {
    const uint8_t right = TextConsole.WindRight, attr = TextConsole.TextAttr;
    if (c.col >= right || right > 79 || c.row > 24) return 0;
    size_t n = std::min<size_t>(text.size(), size_t(right - c.col));
    uint32_t ofs = uint32_t(v.offset) + c.row * 160u + c.col * 2u;
    if (ofs + 2 * n > 0x10000) return 0; // wraps at the end of the segment
    uint8_t* cell = &Mem(v.segment, uint16_t(ofs));
    size_t k = 0;
    for (; k < n; ++k) {
        const uint8_t ch = static_cast<uint8_t>(text[k]);
        if (ch == '\r' || ch == '\n' || ch == 8 || ch == 7) break;
        cell[2 * k] = ch;
        cell[2 * k + 1] = attr;
    }
    c.col = static_cast<uint8_t>(c.col + k);
    return k;
}

} // namespace

void SetOutputHook(OutputHook hook) {
    outputHook = hook;
}

void InitTextConsole() {
    TextConsole = TextConsoleState{};
    if (CurrentVideo().mode == 7) TextConsole.TextAttr = 0x07;
}

void TextColor(uint8_t color) {
    uint8_t blink = (color & 0x90) ? 0x80 : 0;
    TextConsole.TextAttr =
        static_cast<uint8_t>((TextConsole.TextAttr & 0x70) | (color & 0x0F) | blink);
}

void TextBackground(uint8_t color) {
    TextConsole.TextAttr = static_cast<uint8_t>((TextConsole.TextAttr & 0x8F) | ((color & 7) << 4));
}

void GotoXY(uint8_t x, uint8_t y) {
    const TextConsoleState& t = TextConsole;
    if (x < 1 || y < 1) return;
    int col = t.WindLeft + x - 1, row = t.WindTop + y - 1;
    if (col > t.WindRight || row > t.WindBottom) return;
    PutCursor(ActiveTextPage(), {static_cast<uint8_t>(col), static_cast<uint8_t>(row)});
}

uint8_t WhereX() {
    Cursor c = Clamp(GetCursor());
    return static_cast<uint8_t>(c.col - TextConsole.WindLeft + 1);
}

uint8_t WhereY() {
    Cursor c = Clamp(GetCursor());
    return static_cast<uint8_t>(c.row - TextConsole.WindTop + 1);
}

void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    if (x1 < 1 || y1 < 1 || x2 > 80 || y2 > 25 || x1 > x2 || y1 > y2) return;
    TextConsole.WindLeft = uint8_t(x1 - 1);
    TextConsole.WindTop = uint8_t(y1 - 1);
    TextConsole.WindRight = uint8_t(x2 - 1);
    TextConsole.WindBottom = uint8_t(y2 - 1);
    GotoXY(1, 1);
}

// Blanks columns left..right of a row in the attribute: a run of cells
// straight into video memory, cell by cell where the run would wrap at the
// end of the segment.
void BlankCells(const TextPage& v, int row, int left, int right, uint8_t attr) {
    right = std::min(right, 79);
    if (row > 24 || left > right) return;
    const uint32_t ofs = uint32_t(v.offset) + uint32_t(row) * 160u + uint32_t(left) * 2u;
    const uint32_t count = uint32_t(right - left + 1);
    if (ofs + 2 * count > 0x10000) {
        for (int col = left; col <= right; ++col) PutCell(v, uint8_t(col), uint8_t(row), ' ', attr);
        return;
    }
    uint8_t* cell = &Mem(v.segment, uint16_t(ofs));
    for (uint32_t k = 0; k < count; ++k) {
        cell[2 * k] = ' ';
        cell[2 * k + 1] = attr;
    }
}

void ClrScr() {
    const TextConsoleState& t = TextConsole;
    const TextPage v = ActiveTextPage();
    for (int row = t.WindTop; row <= t.WindBottom; ++row)
        BlankCells(v, row, t.WindLeft, t.WindRight, t.TextAttr);
    PutCursor(v, {t.WindLeft, t.WindTop});
    if (outputHook) outputHook();
}

void ClrEol() {
    const TextPage v = ActiveTextPage();
    Cursor c = Clamp(GetCursor(v));
    BlankCells(v, c.row, c.col, TextConsole.WindRight, TextConsole.TextAttr);
    if (outputHook) outputHook();
}

void ConWrite(std::string_view text) {
    if (text.empty()) return;
    const TextPage v = ActiveTextPage();
    Cursor c = Clamp(GetCursor(v));
    size_t i = 0;
    while (i < text.size()) {
        i += PutRun(v, c, text.substr(i));
        if (i < text.size()) Put(v, c, text[i++]);
    }
    PutCursor(v, c);
    if (outputHook) outputHook();
}

void ConWriteChar(char ch) {
    ConWrite(std::string_view(&ch, 1));
}

void ConWriteLn(std::string_view text) {
    ConWrite(text);
    ConWrite("\r\n");
}

bool KeyPressed() {
    if (TextConsole.PendingScan) return true;
    Registers r;
    r.ax = 0x0100;
    Intr(0x16, r);
    return !(r.flags & 0x0040);
}

char ReadKey() {
    if (TextConsole.PendingScan) {
        char scan = static_cast<char>(TextConsole.PendingScan);
        TextConsole.PendingScan = 0;
        return scan;
    }
    Registers r;
    r.ax = 0x0000;
    Intr(0x16, r);
    uint8_t ch = Lo(r.ax);
    if (ch == 0 || ch == 0xE0) {
        if (ch == 0xE0 && Hi(r.ax) == 0) return static_cast<char>(ch);
        TextConsole.PendingScan = Hi(r.ax);
        if (TextConsole.PendingScan == 0) TextConsole.PendingScan = 3; // Ctrl-2 reads as 0, 3
        return 0;
    }
    return static_cast<char>(ch);
}

} // namespace pc
