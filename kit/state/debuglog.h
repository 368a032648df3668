// The kit's debug log: when DoorState.DebugLog is on, every kit step appends one
// line to DEBUG<node>.WKD in the program's directory (DoorState.ProgramDir,
// DoorState.ThisNode as they are at the moment of the call). Each line is
// " % ", the date MM-DD-YY, two blanks, the time hh:mm:ss.cc, three blanks
// and the message, cut to 255 characters, ended by CR LF. The file is
// opened for appending, created when missing, and closed after every line;
// a failure to write it is a run-time I/O error.
#pragma once
#include <string>
#include <string_view>

namespace kit {

void WriteLog(std::string_view text);

// The log file's name for the current ProgramDir and ThisNode.
std::string DebugLogName();

} // namespace kit
