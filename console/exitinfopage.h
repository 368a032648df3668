// The sysop's chosen status page, kept in the StatusLine byte of
// EXITINFO.BBS so the BBS shows the same page after the door.
#pragma once
#include <cstdint>

namespace console {

// Reads record 0 of EXITINFO.BBS (current directory), stores page in its
// StatusLine byte and writes the file anew with that one record; every step
// has the run-time I/O check. Any page but the CD page clears
// CdPageActive.
void SetExitInfoPage(uint8_t page);

} // namespace console
