// Software interrupts. Code of the system calls Intr(number, regs) as a DOS
// program would; each vector is answered by a handler of the platform layer.
// Tests replace a handler (for example a fake FOSSIL driver on 14h) with
// SetIntHandler and put the old one back afterwards.
#pragma once
#include "platform/pc/regs.h"

namespace pc {

using IntHandler = void (*)(Registers&);

void Intr(uint8_t vector, Registers& r);
void MsDos(Registers& r); // Intr(0x21, r)

// Returns the handler that was installed before.
IntHandler SetIntHandler(uint8_t vector, IntHandler handler);
IntHandler GetIntHandler(uint8_t vector);

} // namespace pc
