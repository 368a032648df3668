#include "platform/pcmem.h"

namespace pc {
uint8_t PcMem[MemSize];
} // namespace pc
