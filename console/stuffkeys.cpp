#include "console/stuffkeys.h"

#include "platform/pc/pcmem.h"

namespace console {

namespace {
constexpr uint16_t LastSlot = 0x3C;
}

void StuffKey(uint16_t key) {
    uint16_t tail = pc::MemW(pc::BiosSeg, pc::BdaKbdTail);
    uint16_t next = static_cast<uint16_t>(tail + 2);
    if (next > LastSlot) next = pc::BdaKbdBufStart;
    if (next == pc::MemW(pc::BiosSeg, pc::BdaKbdHead)) return;
    pc::SetMemW(pc::BiosSeg, tail, key);
    pc::SetMemW(pc::BiosSeg, pc::BdaKbdTail, next);
}

void StuffKeys(std::string_view text) {
    for (char ch : text) StuffKey(static_cast<uint8_t>(ch));
}

} // namespace console
