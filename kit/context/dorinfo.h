// DORINFO1.DEF, the BBS's short drop file: twelve text lines ended by CR LF
// (BBS name, sysop's first and last name, port, speed, -, caller's first and
// last name, location, graphics mode, security level, minutes left). Read by
// GetDorinfo; rewritten by SetSecurity, AddTime and SubtractTime with
// exactly twelve lines.
#pragma once
#include "platform/runtime/pstring.h"

#include <cstdint>
#include <string_view>

namespace kit {

constexpr const char* DorinfoFileName = "dorinfo1.def";
constexpr int DorinfoLineCount = 12;

// Lines 1 to 12 as read ([0] is line 1); missing lines are empty, lines
// past 255 characters keep their first 255, lines after 12 are not read.
struct DorinfoLines {
    pc::PString<255> Line[DorinfoLineCount];
};

// Reads the first twelve lines of dorinfo1.def in the current directory
// (which must exist; file errors are run-time I/O errors).
void ReadDorinfoLines(DorinfoLines& lines);
// Rewrites dorinfo1.def with exactly the twelve lines, each ended by CR LF.
void WriteDorinfoLines(const DorinfoLines& lines);

// A decimal number with leading blanks skipped and an optional sign, the
// whole rest of the text being digits; false for anything else.
bool ParseDecimal(std::string_view text, long& value);

} // namespace kit
