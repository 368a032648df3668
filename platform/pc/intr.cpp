#include "platform/pc/intr.h"

namespace pc {

namespace {
// An unanswered vector returns the registers unchanged, as an IRET-only
// handler would on a PC.
void NoHandler(Registers&) {}

IntHandler& Slot(uint8_t vector) {
    static IntHandler table[256] = {};
    return table[vector];
}
} // namespace

void Intr(uint8_t vector, Registers& r) {
    IntHandler h = Slot(vector);
    (h ? h : NoHandler)(r);
}

void MsDos(Registers& r) {
    Intr(0x21, r);
}

IntHandler SetIntHandler(uint8_t vector, IntHandler handler) {
    IntHandler old = Slot(vector);
    Slot(vector) = handler;
    return old;
}

IntHandler GetIntHandler(uint8_t vector) {
    return Slot(vector);
}

} // namespace pc
