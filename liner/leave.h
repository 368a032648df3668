// The door's two planned ends, both with exit code 0: LeaveDoor (Quit, Esc in
// a menu, Abort, Save of an empty line) and AbortEdit (Esc in the line
// editor). Neither returns. The closing lines hold for every caller, whether
// a line was added or not.
#pragma once

namespace liner {

[[noreturn]] void LeaveDoor();
[[noreturn]] void AbortEdit();

// The closing lines: the title with its version, then the advert lines.
constexpr const char* TitleLine =
    "\xFE VEX-LINER V0.1 - the one-liner wall of the vexline door suite";
constexpr const char* AdvertLine1 =
    "\xFE The wall keeps the last 13 lines that callers left, one per visit";
// In place of AdvertLine1 once a line of this visit could not be saved.
constexpr const char* NotSavedLine = "\xFE Your line could not be saved on the wall";
constexpr const char* AdvertLine2 =
    "\xFE vexline: VEX-LINER, vexcfg and vexad - thanks for calling";

// The width of a row the line editor's closing lines clear: all but the
// last column, so that no terminal wraps.
constexpr int NoticeWidth = 79;

} // namespace liner
