// Synthetic PSF fonts for vexad's tests: every CP437 character has its own
// bit pattern, so a test can tell which glyph was drawn.
#pragma once
#include "platform/pc/cp437.h"
#include "vexad/psffont.h"

#include <cstdint>
#include <string>

namespace vexad_test {

// Row R of the synthetic glyph for CP437 code C (16-row form).
inline uint8_t PatternRow(int c, int r) {
    return static_cast<uint8_t>((c * 37 + r * 11 + (c >> 3) * r) ^ (r << 4));
}

// The glyph slot that holds CP437 code C in a font with a Unicode table
// (a permutation, so the table really matters).
inline int SlotOf(int c) {
    return (c * 97 + 5) & 0xFF;
}

inline void PutLe16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// A PSF1 font of 256 glyphs, 16 rows (or 8, then rows 0, 2, 4... of the
// pattern); with a table, the glyphs are permuted and found through it.
inline std::string MakePsf1(bool withTable, int height = 16) {
    std::string s;
    s += '\x36';
    s += '\x04';
    s += static_cast<char>(withTable ? 0x02 : 0x00);
    s += static_cast<char>(height);
    std::string glyphs(256 * height, '\0');
    for (int c = 0; c < 256; ++c) {
        const int slot = withTable ? SlotOf(c) : c;
        for (int r = 0; r < height; ++r)
            glyphs[slot * height + r] = static_cast<char>(PatternRow(c, r * 16 / height));
    }
    s += glyphs;
    if (withTable) {
        // Invert the permutation: the table lists the glyphs in slot order.
        int codeOfSlot[256];
        for (int c = 0; c < 256; ++c) codeOfSlot[SlotOf(c)] = c;
        for (int slot = 0; slot < 256; ++slot) {
            const int c = codeOfSlot[slot];
            // Code 0 gets its own code point (as Debian's font does), so a
            // blank is found through U+0020 only.
            PutLe16(s, c == 0 ? 0x2008
                              : static_cast<uint16_t>(pc::Cp437ToUnicode(static_cast<uint8_t>(c))));
            if (c == 0xFE) {
                PutLe16(s, 0xFFFE); // a sequence, which must not be taken as a character
                PutLe16(s, 0x0041);
                PutLe16(s, 0x0301);
            }
            PutLe16(s, 0xFFFF);
        }
    }
    return s;
}

// A PSF2 font of 256 glyphs, 8 pixels wide, Height rows, UTF-8 table.
inline std::string MakePsf2(int height) {
    std::string s;
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    le32(0x864AB572u);
    le32(0);      // version
    le32(32);     // header size
    le32(1);      // flags: Unicode table
    le32(256);    // glyphs
    le32(height); // bytes a glyph
    le32(height); // height
    le32(8);      // width
    std::string glyphs(256 * height, '\0');
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < height; ++r)
            glyphs[SlotOf(c) * height + r] = static_cast<char>(PatternRow(c, r * 16 / height));
    s += glyphs;
    int codeOfSlot[256];
    for (int c = 0; c < 256; ++c) codeOfSlot[SlotOf(c)] = c;
    for (int slot = 0; slot < 256; ++slot) {
        const int c = codeOfSlot[slot];
        std::string u;
        pc::AppendUtf8(u, c == 0 ? 0x2008 : pc::Cp437ToUnicode(static_cast<uint8_t>(c)));
        s += u;
        s += '\xFF';
    }
    return s;
}

// The synthetic font as vexad loads it.
inline vexad::Font SyntheticFont() {
    vexad::Font f;
    std::string why;
    vexad::ParsePsfFont(MakePsf1(true), f, why);
    return f;
}

} // namespace vexad_test
