// The PC's real-mode memory: the first megabyte (plus the wrap-around area
// above it) as plain bytes. Text video memory (segments B800h and B000h) and
// the BIOS data area (segment 40h) live here, so the system writes cells and
// keyboard-buffer words exactly where a PC program would. Addresses are
// segment * 16 + offset, so nothing can land outside this array.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint32_t MemSize = 0x110000;
extern uint8_t PcMem[MemSize];

inline uint32_t Linear(uint16_t seg, uint16_t ofs) {
    return (uint32_t(seg) << 4) + ofs;
}
inline uint8_t& Mem(uint16_t seg, uint16_t ofs) {
    return PcMem[Linear(seg, ofs)];
}
inline uint16_t MemW(uint16_t seg, uint16_t ofs) {
    uint32_t a = Linear(seg, ofs);
    return static_cast<uint16_t>(PcMem[a] | (PcMem[a + 1] << 8));
}
inline void SetMemW(uint16_t seg, uint16_t ofs, uint16_t v) {
    uint32_t a = Linear(seg, ofs);
    PcMem[a] = static_cast<uint8_t>(v);
    PcMem[a + 1] = static_cast<uint8_t>(v >> 8);
}

// Segments the system knows.
constexpr uint16_t ColorSeg = 0xB800;
constexpr uint16_t MonoSeg = 0xB000;
constexpr uint16_t BiosSeg = 0x0040;

// The text video memory of a video mode: mode 7 is the monochrome adapter's.
inline uint16_t VideoSegFor(uint8_t mode) {
    return mode == 7 ? MonoSeg : ColorSeg;
}

// BIOS data area offsets (segment 40h).
constexpr uint16_t BdaKbdHead = 0x1A;     // word: offset of the next key to read
constexpr uint16_t BdaKbdTail = 0x1C;     // word: offset of the next free slot
constexpr uint16_t BdaKbdBufStart = 0x1E; // 16 word slots, 1Eh..3Dh
constexpr uint16_t BdaKbdBufEnd = 0x3E;
constexpr uint16_t BdaVideoMode = 0x49;      // byte
constexpr uint16_t BdaColumns = 0x4A;        // word
constexpr uint16_t BdaPageSize = 0x4C;       // word, bytes per page
constexpr uint16_t BdaPageStart = 0x4E;      // word, offset of the active page
constexpr uint16_t BdaCursorPos = 0x50;      // 8 words: column (low), row (high) per page
constexpr uint16_t BdaCursorShape = 0x60;    // word: end line (low), start line (high)
constexpr uint16_t BdaActivePage = 0x62;     // byte
constexpr uint16_t BdaRows = 0x84;           // byte, rows - 1
constexpr uint16_t BdaKbdBufStartPtr = 0x80; // word
constexpr uint16_t BdaKbdBufEndPtr = 0x82;   // word

} // namespace pc
