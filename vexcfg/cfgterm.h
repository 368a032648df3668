// Handing the sysop's terminal back at the end of vexcfg.
#pragma once

namespace vexcfg {

// Installs an exit procedure that gives the terminal back before the
// run-time library writes its error report, so the report stays readable on
// the sysop's terminal; after a planned end it leaves the closing lines of
// the last screen on the terminal, as they would stay on a PC's screen.
// A hang-up of that terminal ends vexcfg as Ctrl-Break does (exit code 255,
// nothing saved): without its terminal the editor could never be left.
void InstallTerminalExit();

} // namespace vexcfg
