// The texts vexad prints on the console: the message for a machine without
// a colour display and the three closing lines, in CP437 as the program writes
// them, and their translation to the terminal's own encoding.
#pragma once
#include <string>
#include <string_view>

namespace vexad {

// LF CR "Color EGA required for this Wide ANSI viewer" LF CR LF.
std::string NoColorMessage();

// Three lines, each CP437 254 and a blank, the text, LF CR; then one LF.
std::string ClosingLines();

// CP437 text in the encoding of the current LC_CTYPE locale: control
// characters and ASCII unchanged; the rest as the locale's multibyte form of
// its Unicode equivalent (UTF-8 "■" for 254 on a UTF-8 terminal); the raw
// bytes on a CP437 locale; '*' for 254 and '?' for others a locale cannot show.
std::string ToTerminal(std::string_view cp437);

// Writes CP437 text to standard output in the terminal's encoding.
void PrintCp437(std::string_view cp437);

} // namespace vexad
