// Direct video: characters and colours written straight into text-mode
// video memory, with cursor, key-test and delay helpers. Coordinates are
// 1-based (column 1-80, row 1-25). Nothing is clipped: text past column 80
// continues on the next row, as the cell addresses follow on.
#pragma once
#include <cstdint>
#include <string_view>

namespace dv {

constexpr uint16_t CellCount = 4256;

struct DirectVideoState {
    uint16_t VideoSeg = 0xB800;
    uint16_t ActivePage = 0;
    uint16_t PageOffset = 0;
    uint8_t SavedCursorStart = 0, SavedCursorEnd = 0;
};
extern DirectVideoState DirectVideo;

void InitDirectVideo();
void WriteTextAt(uint8_t column, uint8_t row, std::string_view text);
void WriteColorAt(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background,
                  std::string_view text);
void SetAttrAt(uint8_t column, uint8_t row, uint8_t attr);
void ClearVideo(uint8_t attr);
void SetCursorPos(uint8_t column, uint8_t row);
void HideCursor();
void RestoreCursor();
bool DosKeyWaiting();
void WaitHundredths(uint32_t count);
// Waits for the start and end of the display's next vertical retrace.
void WaitRetrace();

} // namespace dv
