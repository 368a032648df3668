// The sysop console's globals. They live for the whole run of the door.
#pragma once
#include <cstdint>

namespace console {

// The door's main screen must be rebuilt. Actions that disturb the screen
// set it; from then on every ReadDoorKey puts one Esc into the keyboard
// buffer, so whatever screen waits unwinds to the main loop, which clears
// the flag and rebuilds everything from disk.
inline bool RestartPending = false;

// The status page now shown on rows 24 and 25: 1 to 10, 11 for the CD page.
// Every page-drawing routine stores its own number here.
inline uint16_t SysopPage = 1;

// The CD page was opened with Shift-F1; only then do the other CD keys work.
// Cleared whenever another page number is stored into EXITINFO.BBS.
inline bool CdPageActive = false;

} // namespace console
