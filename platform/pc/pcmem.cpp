#include "platform/pc/pcmem.h"

namespace pc {
uint8_t PcMem[MemSize];
} // namespace pc
