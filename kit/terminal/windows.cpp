#include "kit/terminal/windows.h"

#include "kit/state/doorstate.h"
#include "platform/pc/pcmem.h"
#include "platform/pc/ports.h"

#include <new>
#include <string>

namespace kit {

namespace {

uint16_t CellOffset(uint8_t column, uint8_t row) {
    return static_cast<uint16_t>(DoorState.VideoOffset + (row - 1) * 160 + (column - 1) * 2);
}

// Waits for a moment in which the colour adapter can be accessed without
// snow: at once during a vertical retrace, else at the start of the next
// horizontal retrace.
void SafeMoment() {
    if (!DoorState.SnowCheck) return;
    if (pc::InPort(pc::CrtStatusPort) & pc::StatusVRetrace) return;
    while (pc::InPort(pc::CrtStatusPort) & pc::StatusHRetrace) {
    }
    while (!(pc::InPort(pc::CrtStatusPort) & pc::StatusHRetrace)) {
    }
}

void PutWord(uint16_t ofs, uint16_t w) {
    SafeMoment();
    pc::SetMemW(DoorState.VideoSegment, ofs, w);
}

void PutByte(uint16_t ofs, uint8_t b) {
    SafeMoment();
    pc::Mem(DoorState.VideoSegment, ofs) = b;
}

uint16_t GetWord(uint16_t ofs) {
    SafeMoment();
    return pc::MemW(DoorState.VideoSegment, ofs);
}

// Border characters: top-left, top-right, bottom-left, bottom-right,
// horizontal, vertical.
struct Border {
    uint8_t tl, tr, bl, br, h, v;
};

Border BorderFor(uint8_t style) {
    switch (style) {
    case 0: return {' ', ' ', ' ', ' ', ' ', ' '};
    case 1: return {218, 191, 192, 217, 196, 179};
    case 2: return {201, 187, 200, 188, 205, 186};
    case 3: return {214, 183, 211, 189, 196, 186};
    case 4: return {213, 184, 212, 190, 205, 179};
    default: return {style, style, style, style, style, style};
    }
}

void HorizontalEdge(uint8_t x1, uint8_t x2, uint8_t row, uint8_t attr, uint8_t left, uint8_t mid,
                    uint8_t right) {
    int run = x2 - x1 - 1;
    if (run < 0 || run > 80) run = 1; // an impossible run is a single character
    PutAttrText(x1, row, attr, std::string(1, char(left)));
    if (run > 0) PutAttrText(uint8_t(x1 + 1), row, attr, std::string(size_t(run), char(mid)));
    PutAttrText(x2, row, attr, std::string(1, char(right)));
}

} // namespace

void PutAttrText(uint8_t column, uint8_t row, uint8_t attr, std::string_view text) {
    uint16_t ofs = CellOffset(column, row);
    for (char ch : text) {
        PutWord(ofs, static_cast<uint16_t>((attr << 8) | static_cast<uint8_t>(ch)));
        ofs = static_cast<uint16_t>(ofs + 2);
    }
}

void PutChars(uint8_t column, uint8_t row, std::string_view text) {
    uint16_t ofs = CellOffset(column, row);
    for (char ch : text) {
        PutByte(ofs, static_cast<uint8_t>(ch));
        ofs = static_cast<uint16_t>(ofs + 2);
    }
}

void SaveRegion(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint16_t* buffer) {
    if (x2 < x1 || y2 < y1) return;
    for (int row = y1; row <= y2; ++row)
        for (int col = x1; col <= x2; ++col)
            *buffer++ = GetWord(CellOffset(uint8_t(col), uint8_t(row)));
}

void RestoreRegion(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const uint16_t* buffer) {
    if (x2 < x1 || y2 < y1) return;
    for (int row = y1; row <= y2; ++row)
        for (int col = x1; col <= x2; ++col)
            PutWord(CellOffset(uint8_t(col), uint8_t(row)), *buffer++);
}

void MoveRegion(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t toX, uint8_t toY) {
    if (x2 < x1 || y2 < y1) return;
    size_t cells = size_t(x2 - x1 + 1) * size_t(y2 - y1 + 1);
    // The only heap use of the screen routines; too little memory skips the move.
    uint16_t* buffer = new (std::nothrow) uint16_t[cells];
    if (!buffer) return;
    SaveRegion(x1, y1, x2, y2, buffer);
    RestoreRegion(toX, toY, uint8_t(toX + x2 - x1), uint8_t(toY + y2 - y1), buffer);
    delete[] buffer;
}

void ScrollRegion(uint8_t direction, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    if (x2 < x1 || y2 < y1) return;
    std::string rowBlanks(size_t(x2 - x1 + 1), ' ');
    switch (direction) {
    case 0:
        MoveRegion(x1, uint8_t(y1 + 1), x2, y2, x1, y1);
        PutChars(x1, y2, rowBlanks);
        break;
    case 1:
        if (y2 > y1) MoveRegion(x1, y1, x2, uint8_t(y2 - 1), x1, uint8_t(y1 + 1));
        PutChars(x1, y1, rowBlanks);
        break;
    case 2:
        MoveRegion(uint8_t(x1 + 1), y1, x2, y2, x1, y1);
        for (int row = y1; row <= y2; ++row) PutChars(x2, uint8_t(row), " ");
        break;
    case 3:
        if (x2 > x1) MoveRegion(x1, y1, uint8_t(x2 - 1), y2, uint8_t(x1 + 1), y1);
        for (int row = y1; row <= y2; ++row) PutChars(x1, uint8_t(row), " ");
        break;
    default: break;
    }
}

void FillBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t foreground,
             uint8_t background) {
    int right = x2 > 80 ? 80 : x2;
    if (right < x1 || y2 < y1) return;
    std::string blanks(size_t(right - x1 + 1), ' ');
    uint8_t attr = MakeAttr(foreground, background);
    for (int row = y1; row <= y2; ++row) PutAttrText(x1, uint8_t(row), attr, blanks);
}

void FrameBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t foreground,
              uint8_t background, uint8_t style) {
    Border b = BorderFor(style);
    uint8_t attr = MakeAttr(foreground, background);
    HorizontalEdge(x1, x2, y1, attr, b.tl, b.h, b.tr);
    for (int row = y1 + 1; row <= y2 - 1; ++row) {
        PutAttrText(x1, uint8_t(row), attr, std::string(1, char(b.v)));
        PutAttrText(x2, uint8_t(row), attr, std::string(1, char(b.v)));
    }
    HorizontalEdge(x1, x2, y2, attr, b.bl, b.h, b.br);
}

void DrawWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t foreground,
                uint8_t background, uint8_t style) {
    FrameBox(x1, y1, x2, y2, foreground, background, style);
    FillBox(uint8_t(x1 + 1), uint8_t(y1 + 1), uint8_t(x2 - 1), uint8_t(y2 - 1), foreground,
            background);
}

} // namespace kit
