// The door's two planned ends, both with exit code 0: LeaveDoor (Quit, Esc in
// a menu, Abort, Save of an empty line) and AbortEdit (Esc in the line
// editor). Neither returns.
#pragma once

namespace liner {

[[noreturn]] void LeaveDoor();
[[noreturn]] void AbortEdit();

// The closing lines: the title with its version, then the advert lines.
constexpr const char* TitleLine =
    "\xFE VEX-LINER V0.1 - the one-liner wall of the vexline door suite";
constexpr const char* AdvertLine1 = "\xFE Your line stays on the wall for every caller after you";
// In place of AdvertLine1 once a line of this visit could not be saved.
constexpr const char* NotSavedLine = "\xFE Your line could not be saved on the wall";
constexpr const char* AdvertLine2 =
    "\xFE vexline: VEX-LINER, vexcfg and vexad - thanks for calling";

} // namespace liner
