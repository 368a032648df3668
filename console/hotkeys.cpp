#include "console/hotkeys.h"

#include "console/callereditor.h"
#include "console/consolestate.h"
#include "console/exitinfopage.h"
#include "console/garble.h"
#include "console/keycodes.h"
#include "console/securitybox.h"
#include "console/statuspage.h"
#include "kit/context/exitinfo.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/fossillink.h"
#include "platform/textcon.h"

namespace console {

namespace {

constexpr uint8_t LightRed = 12;

void WholeScreenWindow() {
    pc::Window(1, 1, 80, 25);
}

void ShowChosenPage(uint8_t code) {
    uint8_t page = static_cast<uint8_t>(code - (ScanF1 - 1));
    ShowStatusPage(page);
    SetExitInfoPage(page);
}

void Redraw() {
    WholeScreenWindow();
    kit::ClearScreen();
    RestartPending = true;
}

[[noreturn]] void Lockout() {
    WholeScreenWindow();
    kit::ClearScreen();
    kit::WriteLnColor(0, LightRed, 0, "USER LOCK OUT !!!");
    kit::WriteLnColor(0, LightRed, 1, "DON'T EVER COME BACK!!!!");
    kit::SetSecurity(0);
    kit::HangUp();
}

[[noreturn]] void HangUpCaller() {
    WholeScreenWindow();
    pc::ClrScr();
    kit::HangUp();
}

} // namespace

void SysopHotkey(uint8_t code) {
    if (code >= ScanF1 && code <= ScanF10) return ShowChosenPage(code);
    // Shift-F1..F6 and Ctrl-F1..F10 (the CD player) and Alt-F1..F10 (the
    // sysop commands of CONFIG.RA) are not built yet: they do nothing.
    switch (code) {
    case ScanAltC: break; // external chat: not built yet
    case ScanAltJ: break; // DOS shell: not built yet
    case ScanAltR: Redraw(); break;
    case ScanAltE: SysopEditsCaller(); break;
    case ScanAltG: Garble(); break;
    case ScanAltL: Lockout();
    case ScanAltH: HangUpCaller();
    case ScanPgUp:
        kit::AddTime(HotkeyMinutes);
        ShowStatusPage(2);
        break;
    case ScanPgDn:
        kit::SubtractTime(HotkeyMinutes);
        ShowStatusPage(2);
        break;
    case ScanAltU: break; // send file: not built yet
    case ScanAltS: SecurityBox(); break;
    default: break;
    }
}

} // namespace console
