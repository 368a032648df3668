// For tests: when the environment variable VEX_SCREEN_DUMP names a file, the
// door writes the visible page of the local screen into it as the program
// ends, before the exit report clears the screen: 25 rows of 80 cells, each
// cell a CP437 character and its attribute byte (4000 bytes).
#pragma once
#include <string>

namespace liner {

// Puts the dump in front of the installed exit procedures (after the kit's,
// so it runs before the kit hands over to the exit report).
void InstallScreenDump();
// Writes the visible page to the file now.
void DumpScreen(const std::string& hostPath);

constexpr const char* ScreenDumpVariable = "VEX_SCREEN_DUMP";

} // namespace liner
