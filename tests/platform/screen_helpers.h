// Reading the modelled text screen in tests.
#pragma once
#include "platform/pc/pcmem.h"

#include <cstdint>
#include <string>

namespace testscreen {

inline uint8_t Char(int col, int row, uint16_t seg = pc::ColorSeg) {
    return pc::Mem(seg, uint16_t((row - 1) * 160 + (col - 1) * 2));
}
inline uint8_t Attr(int col, int row, uint16_t seg = pc::ColorSeg) {
    return pc::Mem(seg, uint16_t((row - 1) * 160 + (col - 1) * 2 + 1));
}
inline std::string Text(int col, int row, int len, uint16_t seg = pc::ColorSeg) {
    std::string s;
    for (int i = 0; i < len; ++i) s += char(Char(col + i, row, seg));
    return s;
}
inline std::string Row(int row) {
    return Text(1, row, 80);
}

} // namespace testscreen
