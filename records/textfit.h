// Fitting texts to a visible width. Embedded colour codes (Ctrl-K, "[", two
// hexadecimal digits) take no room on the screen, so each one found in the
// text gives the result four more characters.
#pragma once
#include <string>
#include <string_view>

namespace liner {

// The embedded colour code's lead-in.
constexpr std::string_view ColorCodeLead = "\x0B[";

// Occurrences of Pattern in Text: remove the first occurrence and count one,
// until none is left.
int CountCodes(std::string_view text, std::string_view pattern);
// Text followed by dots (CP437 250), then blanks when still short, cut to
// Width visible characters.
std::string PadName(std::string_view text, int width);
// Text followed by blanks, cut to exactly Width visible characters.
std::string PadVisible(std::string_view text, int width);
// Text as the door's output shows it: every embedded colour code taken
// out, the way the output takes it out (one cut off by the end included).
std::string WithoutColorCodes(std::string_view text);

} // namespace liner
