// Leaving vexcfg: the only way out, and it always saves.
#pragma once

namespace vexcfg {

// Writes the record to vexline.cfg, clears the screen, shows the closing
// lines and ends the program with exit code 0. A file error ends it with a
// run-time error instead.
[[noreturn]] void SaveAndQuit();

// The closing lines, each starting with a square and a blank.
extern const char* const ClosingLines[3];

} // namespace vexcfg
