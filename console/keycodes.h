// Key codes of the door's key reader. A key is a byte plus the Extended
// flag: plain keys are their character code; keys the PC keyboard reports
// with a leading zero byte (function keys, Alt combinations, cursor keys)
// are their scan code with Extended set.
#pragma once
#include <cstdint>

namespace console {

constexpr char EscKey = 27;
// What a swallowed Esc that starts a caller's ANSI sequence becomes; it
// means nothing to any screen.
constexpr char SwallowedEscKey = 1;

// Scan codes (Extended keys).
enum ScanCode : uint8_t {
    ScanAltR = 0x13,
    ScanAltE = 0x12,
    ScanAltU = 0x16,
    ScanAltS = 0x1F,
    ScanAltG = 0x22,
    ScanAltH = 0x23,
    ScanAltJ = 0x24,
    ScanAltL = 0x26,
    ScanAltC = 0x2E,
    ScanF1 = 0x3B,
    ScanF10 = 0x44,
    ScanUp = 0x48,
    ScanPgUp = 0x49,
    ScanLeft = 0x4B,
    ScanRight = 0x4D,
    ScanDown = 0x50,
    ScanPgDn = 0x51,
    ScanShiftF1 = 0x54,
    ScanShiftF6 = 0x59,
    ScanCtrlF1 = 0x5E,
    ScanCtrlF10 = 0x67,
    ScanAltF1 = 0x68,
    ScanAltF10 = 0x71,
};

} // namespace console
