// The keys of the PC keyboard: the one table of their codes for every
// program of the suite. A key word is scan code * 256 + character. A
// character key reads as its character; an extended key (function keys,
// Alt combinations, cursor keys) reads as 0 followed by its scan code, so a
// reader tells them apart by that 0 and never by the byte alone: Up (48h)
// and "H" are the same byte.
//
// The scan codes live in two tables, the extended keys with their Shift,
// Ctrl and Alt forms, and the character keys of a US keyboard. The named
// codes below are looked up in them, and the terminal's key decoder
// (keydecode) builds its key words from the same tables.
#pragma once
#include <cstdint>

namespace pc {

// --- character keys ---------------------------------------------------------

constexpr char KeyBackspace = 8;
constexpr char KeyEnter = 13;
constexpr char KeyEsc = 27;
constexpr char KeySpace = ' ';
constexpr char KeyDelete = 127; // what most terminals send for Backspace

// --- the extended keys ------------------------------------------------------

enum class KeyMod : uint8_t { None, Shift, Ctrl, Alt };

enum class ExtKey : uint8_t {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Home,
    Up,
    PgUp,
    Left,
    Right,
    End,
    Down,
    PgDn,
    Ins,
    Del,
    Count
};

// Scan codes of each extended key: plain, Shift, Ctrl, Alt. Shift on the
// cursor keys gives the plain key, as on the PC's grey cursor block.
struct ExtScans {
    uint8_t plain, shift, ctrl, alt;
};
inline constexpr ExtScans ExtKeyScans[static_cast<int>(ExtKey::Count)] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, // F1-F3
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, // F4-F6
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70}, // F7-F9
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C}, // F10-F12
    {0x47, 0x47, 0x77, 0x97}, {0x48, 0x48, 0x8D, 0x98}, {0x49, 0x49, 0x84, 0x99}, // Home Up PgUp
    {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D}, {0x4F, 0x4F, 0x75, 0x9F}, // Left Right End
    {0x50, 0x50, 0x91, 0xA0}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2}, // Down PgDn Ins
    {0x53, 0x53, 0x93, 0xA3},                                                     // Del
};

constexpr uint8_t ExtScan(ExtKey k, KeyMod m = KeyMod::None) {
    const ExtScans& s = ExtKeyScans[static_cast<int>(k)];
    return m == KeyMod::Shift  ? s.shift
           : m == KeyMod::Ctrl ? s.ctrl
           : m == KeyMod::Alt  ? s.alt
                               : s.plain;
}

// --- the character keys -----------------------------------------------------

// Scan codes of the printable characters (20h-7Eh) on a US keyboard; 0 for
// the others.
struct CharScans {
    uint8_t scan[128] = {};
    constexpr CharScans() {
        struct Row {
            const char* plain;
            const char* shifted;
            uint8_t first;
        };
        const Row rows[] = {{"1234567890-=", "!@#$%^&*()_+", 0x02},
                            {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
                            {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
                            {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B}};
        for (const Row& r : rows) {
            for (int i = 0; r.plain[i]; ++i) {
                scan[static_cast<uint8_t>(r.plain[i])] = static_cast<uint8_t>(r.first + i);
                scan[static_cast<uint8_t>(r.shifted[i])] = static_cast<uint8_t>(r.first + i);
            }
        }
        scan[' '] = 0x39;
    }
};
inline constexpr CharScans CharKeyScans;

constexpr uint8_t CharScan(char ch) {
    return static_cast<uint8_t>(ch) < 128 ? CharKeyScans.scan[static_cast<uint8_t>(ch)] : 0;
}

// --- the scan codes the programs look for -------------------------------------

constexpr uint8_t ScanF1 = ExtScan(ExtKey::F1);
constexpr uint8_t ScanF2 = ExtScan(ExtKey::F2);
constexpr uint8_t ScanF10 = ExtScan(ExtKey::F10);
constexpr uint8_t ScanShiftF1 = ExtScan(ExtKey::F1, KeyMod::Shift);
constexpr uint8_t ScanShiftF2 = ExtScan(ExtKey::F2, KeyMod::Shift);
constexpr uint8_t ScanShiftF3 = ExtScan(ExtKey::F3, KeyMod::Shift);
constexpr uint8_t ScanShiftF4 = ExtScan(ExtKey::F4, KeyMod::Shift);
constexpr uint8_t ScanShiftF5 = ExtScan(ExtKey::F5, KeyMod::Shift);
constexpr uint8_t ScanShiftF6 = ExtScan(ExtKey::F6, KeyMod::Shift);
constexpr uint8_t ScanCtrlF1 = ExtScan(ExtKey::F1, KeyMod::Ctrl);
constexpr uint8_t ScanCtrlF10 = ExtScan(ExtKey::F10, KeyMod::Ctrl);
constexpr uint8_t ScanAltF1 = ExtScan(ExtKey::F1, KeyMod::Alt);
constexpr uint8_t ScanAltF10 = ExtScan(ExtKey::F10, KeyMod::Alt);

constexpr uint8_t ScanUp = ExtScan(ExtKey::Up);
constexpr uint8_t ScanDown = ExtScan(ExtKey::Down);
constexpr uint8_t ScanLeft = ExtScan(ExtKey::Left);
constexpr uint8_t ScanRight = ExtScan(ExtKey::Right);
constexpr uint8_t ScanHome = ExtScan(ExtKey::Home);
constexpr uint8_t ScanEnd = ExtScan(ExtKey::End);
constexpr uint8_t ScanIns = ExtScan(ExtKey::Ins);
constexpr uint8_t ScanPgUp = ExtScan(ExtKey::PgUp);
constexpr uint8_t ScanPgDn = ExtScan(ExtKey::PgDn);
constexpr uint8_t ScanDel = ExtScan(ExtKey::Del);

// Alt with a letter reads as the scan code of the letter's key.
constexpr uint8_t ScanAltC = CharScan('c');
constexpr uint8_t ScanAltD = CharScan('d');
constexpr uint8_t ScanAltE = CharScan('e');
constexpr uint8_t ScanAltG = CharScan('g');
constexpr uint8_t ScanAltH = CharScan('h');
constexpr uint8_t ScanAltJ = CharScan('j');
constexpr uint8_t ScanAltL = CharScan('l');
constexpr uint8_t ScanAltR = CharScan('r');
constexpr uint8_t ScanAltS = CharScan('s');
constexpr uint8_t ScanAltU = CharScan('u');
constexpr uint8_t ScanAltW = CharScan('w');

} // namespace pc
