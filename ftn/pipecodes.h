// The wall's colours in the text of a message: pipe codes. "|01".."|15"
// set the colour of the characters after them (the wall's colour numbers),
// "|16".."|23" their background. Outgoing text carries a code wherever the
// colour changes and never an ANSI sequence; incoming codes become the
// wall's colours, and every control character is dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ftn {

// The colour of text before its first code, as the wall draws it.
constexpr uint8_t PlainColour = 7;

// The wall's line as text with pipe codes. colors holds the colour number
// 1..15 of each character at the same index; a character whose colour is
// missing or outside 1..15 has the colour of the one before it. The first
// character gets a code, and every later character whose colour differs,
// except a blank, which shows no colour on the wall's black and keeps the
// colour before it. A literal "|" that two digits follow gets a code after
// it that repeats the colour, so no reader takes the three for a code.
std::string EncodePipeText(std::string_view text, std::string_view colors);

struct ColouredText {
    std::string text;   // CP437 characters 20h..FFh except 7Fh
    std::string colors; // the colour 1..15 of each
};

// Reads text with pipe codes into the wall's characters and colours, at
// most maxChars characters. Every "|" with two digits is a code: "|01" to
// "|15" set the colour, the others (black, backgrounds, blinking, the
// dialects' higher numbers) only drop out, since the wall draws every line
// in foreground colours on black. ANSI sequences and every other control
// character drop out too.
ColouredText DecodePipeText(std::string_view text, size_t maxChars);

// The characters of DecodePipeText alone: for names and other plain texts.
std::string PlainText(std::string_view text, size_t maxChars);

} // namespace ftn
