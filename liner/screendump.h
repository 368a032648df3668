// For tests: when the environment variable VEX_SCREEN_DUMP names a file, the
// door writes the visible page of the local screen (25 rows of 80 cells, each
// a CP437 character and its attribute byte: 4000 bytes) twice as it ends:
// into that file just before the exit report clears the screen, and into the
// file with ".end" appended as the very last thing, report included.
#pragma once
#include <string>

namespace liner {

// The dump before the report: installed after the kit's exit procedure, so
// it runs before it.
void InstallScreenDump();
// The dump of the last screen: installed before the kit's exit procedure, so
// it runs after it.
void InstallFinalScreenDump();
// Writes the visible page to the file now.
void DumpScreen(const std::string& hostPath);

constexpr const char* ScreenDumpVariable = "VEX_SCREEN_DUMP";

} // namespace liner
