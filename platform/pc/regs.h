// CPU register set for the PC service interrupts that the system calls
// (video BIOS 10h, FOSSIL 14h, keyboard BIOS 16h, DOS 21h, multiplex 2Fh, ...).
// Our platform layer answers these calls with Linux facilities; see intr.h.
#pragma once
#include <cstdint>

namespace pc {

struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0;
    // A buffer in the program's own memory, the stand-in for a far pointer
    // (ES:DI or DS:DX) that names program data rather than PC memory.
    void* far = nullptr;
};

constexpr uint16_t CarryFlag = 0x0001;

inline uint8_t Lo(uint16_t w) {
    return static_cast<uint8_t>(w & 0xFF);
}
inline uint8_t Hi(uint16_t w) {
    return static_cast<uint8_t>(w >> 8);
}
inline uint16_t Word(uint8_t hi, uint8_t lo) {
    return static_cast<uint16_t>((hi << 8) | lo);
}
inline void SetLo(uint16_t& w, uint8_t v) {
    w = static_cast<uint16_t>((w & 0xFF00) | v);
}
inline void SetHi(uint16_t& w, uint8_t v) {
    w = static_cast<uint16_t>((w & 0x00FF) | (v << 8));
}

} // namespace pc
