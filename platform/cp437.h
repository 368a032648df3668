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

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// Translates a CP437 text to UTF-8 for a terminal: control characters
// (00h-1Fh, 7Fh) pass unchanged, so ANSI sequences and CR/LF keep working.
std::string Cp437ToUtf8Stream(std::string_view cp437);

} // namespace pc
