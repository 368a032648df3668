// The sysop's status pages: rows 24 and 25 of the local screen, written
// straight into video memory so the caller never sees them. Pages 1 to 10
// are drawn here, page 11 by the CD player; each is two rows of exactly 80
// characters in the status colours of CONFIG.RA, built from the door's copy
// of EXITINFO.BBS and the kit's DoorState. The key reader redraws the
// current page on every pass of its wait, so the rows repair themselves
// after anything wrote over them.
#pragma once
#include <cstdint>
#include <string>

namespace console {

constexpr int StatusWidth = 80;
constexpr uint8_t StatusTopRow = 24;
constexpr uint8_t StatusBottomRow = 25;
constexpr uint8_t LastStatusPage = 10;
constexpr uint8_t CdPage = 11; // the CD player's page

struct StatusColour {
    uint8_t Foreground;
    uint8_t Background;
};
// The status colours of CONFIG.RA as the door read it.
StatusColour StatusColours();

struct StatusRows {
    std::string Top;    // row 24
    std::string Bottom; // row 25
};
// The two rows of page 1..10, each cut to 80 characters; the date and time
// of page 3 are those of the moment of the call.
StatusRows BuildStatusPage(uint16_t page);

// Stores page in SysopPage and draws it in place (no clearing first, so a
// redraw does not flicker). Page 10 is drawn on black; page 9 also sets the
// local text window to the whole screen. Pages outside 1..10 are ignored.
void ShowStatusPage(uint8_t page);

// A note for the sysop (something the door could not do) held on the two
// status rows for ms milliseconds in place of the page, white on red; the
// page comes back by itself afterwards.
void HoldStatusNote(const std::string& text, int ms);

} // namespace console
