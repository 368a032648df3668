#include "console/hotkeys.h"

#include "console/callereditor.h"
#include "console/cdplayer.h"
#include "console/consolestate.h"
#include "console/exitinfopage.h"
#include "console/garble.h"
#include "console/keycodes.h"
#include "console/securitybox.h"
#include "console/sendfile.h"
#include "console/shell.h"
#include "console/statuspage.h"
#include "kit/state/exitinfo.h"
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

void ShowCdPlayer() {
    CdRefresh();
    CdPageActive = true;
    SetExitInfoPage(11);
}

// Shift-F2..F6, only while the CD page is active.
void CdKey(uint8_t code) {
    if (!CdPageActive) return;
    switch (code - ScanShiftF1) {
    case 1: CdStop(); break;
    case 2: CdResume(); break;
    case 3: CdEject(); break;
    case 4: CdCloseTray(); break;
    default: CdReset(); break;
    }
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
    if (code > ScanShiftF1 && code <= ScanShiftF6) return CdKey(code);
    if (code >= ScanCtrlF1 && code <= ScanCtrlF10) {
        if (CdPageActive) CdPlayKey(static_cast<uint8_t>(code - (ScanCtrlF1 - 1)));
        return;
    }
    if (code >= ScanAltF1 && code <= ScanAltF10) return SysopCommand(code - (ScanAltF1 - 1));
    switch (code) {
    case ScanShiftF1: ShowCdPlayer(); break;
    case ScanAltC: ExternalChat(); break;
    case ScanAltJ: DosShell(); break;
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
    case ScanAltU: SendFile(); break;
    case ScanAltS: SecurityBox(); break;
    default: break;
    }
}

} // namespace console
