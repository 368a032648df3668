// The sysop's terminal of vexcfg: taken at the start, handed back at the end.
#pragma once

namespace vexcfg {

// The exit code of a start without a usable terminal.
constexpr int ExitNoTerminal = 1;

// Starts the display on the program's own terminal. Without one (standard
// input or output not a terminal, a terminal type nothing can be made of)
// the program ends at once with a message on standard error and exit code
// ExitNoTerminal, before any file is touched: the editor could never be
// used, nor left.
void StartTerminal();

// Installs an exit procedure that gives the terminal back before the
// run-time library writes its error report, so the report stays readable on
// the sysop's terminal; after a planned end it leaves the closing lines of
// the last screen on the terminal, as they would stay on a PC's screen.
// A hang-up of that terminal ends vexcfg as Ctrl-Break does (exit code 255,
// nothing saved): without its terminal the editor could never be left.
void InstallTerminalExit();

} // namespace vexcfg
