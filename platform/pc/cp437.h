// Code page 437, the PC's character set, and its Unicode equivalents.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The Unicode code point of a CP437 character as the PC's screen shows it
// (the graphic forms for 01h-1Fh and 7Fh; 00h shows as a blank).
char32_t Cp437ToUnicode(uint8_t ch);
// The CP437 character for a code point; returns false when there is none.
bool UnicodeToCp437(char32_t cp, uint8_t& ch);

// Decodes the UTF-8 character at text[at] and moves at past it; returns
// false (at moved on) for a malformed one.
bool NextUtf8(std::string_view text, size_t& at, char32_t& cp);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// True for the control characters that a terminal acts on: NUL, BEL, BS,
// TAB, LF, VT, FF, CR and ESC. A BBS terminal shows every other character
// below 20h (and 7Fh) as its CP437 glyph.
bool IsTerminalControl(uint8_t ch);

// Translates a CP437 text to UTF-8 for a terminal: the terminal's control
// characters pass unchanged, so ANSI sequences and CR/LF keep working; the
// other characters, the glyphs of 01h-1Fh and 7Fh included (the arrows
// 18h-1Bh, the triangles 10h and 11h), become their Unicode forms.
std::string Cp437ToUtf8Stream(std::string_view cp437);

} // namespace pc
