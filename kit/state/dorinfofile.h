// DORINFO1.DEF, the BBS's short drop file: the one place that knows its
// form, reads it and writes it. Twelve text lines ended by CR LF (BBS name,
// sysop's first and last name, port, speed, -, caller's first and last
// name, location, graphics mode, security level, minutes left).
//
// The door reads it (GetDorinfo) and rewrites it with exactly twelve lines
// (SetSecurity, AddTime, SubtractTime) in its current directory, with the
// run-time I/O check; the programs beside the door (the node tool, the
// launcher) write a node's new one at a path and are told when that fails.
#pragma once
#include "platform/runtime/pstring.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

constexpr const char* DorinfoFileName = "dorinfo1.def";
constexpr int DorinfoLineCount = 12;

// Lines 1 to 12 ([0] is line 1); missing lines are empty, lines past 255
// characters keep their first 255, lines after 12 are not read.
struct DorinfoLines {
    pc::PString<255> Line[DorinfoLineCount];
};

// The file's bytes: the twelve lines, each ended by CR LF.
std::string DorinfoText(const DorinfoLines& lines);
// The lines of the file's bytes (lines ended by CR LF, LF or CR), as the
// door reads them from the file.
DorinfoLines DorinfoFromText(std::string_view text);

// Reads the first twelve lines of dorinfo1.def in the current directory
// (which must exist; file errors are run-time I/O errors).
void ReadDorinfoLines(DorinfoLines& lines);
// Rewrites dorinfo1.def in the current directory with the twelve lines.
void WriteDorinfoLines(const DorinfoLines& lines);

// Replaces the file at a host path whole with the twelve lines
// (ReplaceWholeFile in platform/files/wholefile.h); false, errno saying
// why, when that fails.
bool WriteDorinfoFile(const std::string& path, const DorinfoLines& lines);

// A decimal number with leading blanks skipped and an optional sign, the
// whole rest of the text being digits; false for anything else.
bool ParseDecimal(std::string_view text, long& value);

} // namespace kit
