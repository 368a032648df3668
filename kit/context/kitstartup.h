// The kit's start-up. StartKit runs, before the application's first
// statement, the two initialisation blocks of the kit in order:
//
//   1. the logging part: DebugLog off, BBSName and SysopName empty,
//      ThisNode "001", ProgramDir from the program's own file name;
//   2. the kit proper: file-sharing mode 42h for data files, ThisNode
//      "001", ParseCommandLine, GetEnvironment, InitVideo,
//      DetectEnvironment, InitWicket, and the log line
//      "Wicket Unit Initialization Complete".
//
// A program's main calls kit::StartKit() first, after the run-time library
// and the local console are up (nothing of the kit runs from static
// initialisers). StartKit starts from the state of a freshly loaded
// program, so tests may call it again.
//
// Switches: a parameter beginning with /n or /N sets ThisNode; exactly
// /debug or /DEBUG, or WK_DEBUG=ON in any case, switches the debug log on;
// OUTBUFF=ON (any case) sets TerminalState.OutBuffered; RASEM, when set,
// must name a directory that can be entered, otherwise the program ends
// with exit code 6 before any exit procedure of the kit is installed.
#pragma once
#include <cstdint>

namespace kit {

void StartKit();

// The steps, in the order StartKit runs them.
void StartLogging();
void ParseCommandLine();
void GetThisNode(int index);
void GetEnvironment();
void InitVideo();
uint8_t Get_Video_Mode();
bool EGAVGASystem();
void DetectEnvironment();
void InitWicket();

} // namespace kit
