// The kit's fast screen routines: characters and attributes straight into
// the screen buffer chosen at start-up (VideoSegment:VideoOffset of the door
// state, which may be a multitasker's buffer), rectangles saved, restored,
// moved and scrolled, filled and framed boxes. With SnowCheck every access
// to the buffer waits for a safe moment of the colour adapter.
//
// Coordinates are 1-based, columns 1-80, rows 1-25.
#pragma once
#include <cstdint>
#include <string_view>

namespace kit {

inline uint8_t MakeAttr(uint8_t foreground, uint8_t background) {
    return static_cast<uint8_t>(background * 16 + foreground);
}

void PutAttrText(uint8_t column, uint8_t row, uint8_t attr, std::string_view text);
void PutChars(uint8_t column, uint8_t row, std::string_view text);
// Buffer: (x2 - x1 + 1) * (y2 - y1 + 1) words, row by row.
void SaveRegion(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint16_t* buffer);
void RestoreRegion(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const uint16_t* buffer);
void MoveRegion(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t toX, uint8_t toY);
// Direction 0 up, 1 down, 2 left, 3 right.
void ScrollRegion(uint8_t direction, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
void FillBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t foreground,
             uint8_t background);
void FrameBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t foreground,
              uint8_t background, uint8_t style);
void DrawWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t foreground,
                uint8_t background, uint8_t style);

} // namespace kit
