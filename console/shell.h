// The sysop's child programs that keep the caller on line: the DOS shell
// (Alt-J), the external chat program (Alt-C) and the ten sysop commands of
// CONFIG.RA (Alt-F1..Alt-F10). Each runs with the door's memory swapped out
// to VEX-SWAP.$$$ in the RA directory and is followed by a change back to
// the directory the key reader's call began in; the hotkey table has the
// main screen rebuilt afterwards. Their results are shown to nobody.
#pragma once
#include "console/childstreams.h"
#include <string>
#include <string_view>

namespace console {

// The value of RA followed by "\VEX-SWAP.$$$".
std::string ShellSwapFile();

// Whether sysop command n (1..10) of CONFIG.RA is set: Alt-Fn does nothing
// at all for an empty one.
bool HasSysopCommand(int n);
// Alt-Fn, n = 1..10: runs sysop command n of CONFIG.RA, expanded.
void SysopCommand(int n);
// Alt-C: clears the screen, tells the caller, runs the chat program of
// CONFIG.RA (also when that command is empty).
void ExternalChat();
// Alt-J: clears the screen, tells the caller, and runs the command processor
// under itself, so the sysop gets an interactive one and leaves it with its
// own exit command.
void DosShell();

// Runs commandLine swapped with swapFile, its standard streams on the
// sysop's terminal or the caller's line, then changes back to
// startDirectory (with the run-time I/O check).
void RunChildFrom(const std::string& startDirectory, std::string_view swapFile,
                  std::string_view commandLine, ChildFor streams = ChildFor::Sysop);

} // namespace console
