// The end of every run: the kit's exit procedure calls Trapexit through
// DoorState.ExitHook, whatever ends the program (a planned end, an exit code
// raised by the kit, Ctrl-Break, a run-time error). Trapexit writes a report
// line on the local screen, shows the caller a farewell notice for some
// codes and keeps the run-time library's own error message from appearing.
#pragma once
#include <cstdint>
#include <string>

namespace liner {

void Trapexit();
// The farewell notice for an exit code; codes 2, 3 and 10 hang up, which
// ends the program with exit code 10 from inside the exit procedure.
void ExitMessage(uint8_t code);
// Why the door ended, for codes 1..7; the code in decimal for any other.
std::string TerminationText(int code);
// Class prefix and message of a run-time error number.
std::string ErrorText(int code);
// Four upper-case hexadecimal digits, most significant first.
std::string HexWord(uint16_t value);

} // namespace liner
