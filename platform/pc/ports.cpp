#include "platform/pc/ports.h"

namespace pc {

uint8_t InPort(uint16_t port) {
    if (port != CrtStatusPort) return 0xFF;
    // A scan line in 8 reads: display time, then horizontal retrace; every
    // 64th read is in the vertical retrace.
    static uint32_t reads = 0;
    uint32_t n = reads++;
    uint8_t v = 0;
    if ((n & 7) >= 6) v |= StatusHRetrace;
    if ((n & 63) >= 60) v |= StatusVRetrace | StatusHRetrace;
    return v;
}

} // namespace pc
