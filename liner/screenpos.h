// Cursor moves of the door's screens, written as (column, row) like the
// positions of vexline.cfg. The kit's CursorTo takes the row first and
// ignores rows above 25 and columns above 80; a value outside 0..255 is
// passed as 255 so that it is ignored too.
#pragma once
#include "kit/terminal/dooroutput.h"

#include <cstdint>

namespace liner {

inline uint8_t ScreenByte(int v) {
    return v < 0 || v > 255 ? 255 : static_cast<uint8_t>(v);
}

inline void MoveTo(int column, int row) {
    kit::CursorTo(ScreenByte(row), ScreenByte(column));
}

} // namespace liner
