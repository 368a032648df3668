// The sysop's hotkeys as one table: each row is a key (or a run of keys such
// as F1..F10), the condition under which it does anything, its action, and
// whether the main screen is rebuilt afterwards. SysopHotkey finds the row
// of a scan code and carries it out; the actions themselves live with their
// subjects (status pages, CD player, child programs, editors).
#include "console/hotkeys.h"

#include "console/callereditor.h"
#include "console/cdplayer.h"
#include "console/consolestate.h"
#include "console/exitinfopage.h"
#include "console/garble.h"
#include "console/securitybox.h"
#include "console/sendfile.h"
#include "console/shell.h"
#include "console/statuspage.h"
#include "console/wallpicker.h"
#include "kit/context/securitytime.h"
#include "kit/state/exitinfo.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/fossillink.h"
#include "platform/display/textcon.h"
#include "platform/pc/keys.h"

namespace console {

namespace {

constexpr uint8_t LightRed = 12;

void WholeScreenWindow() {
    pc::Window(1, 1, 80, 25);
}

// Actions. n is the key's place in its run, 1 for the first (F1 is 1, F10
// is 10); single keys ignore it.

void ShowChosenPage(int n) {
    ShowStatusPage(static_cast<uint8_t>(n));
    SetExitInfoPage(static_cast<uint8_t>(n));
}

void ShowCdPlayer(int) {
    CdRefresh();
    CdPageActive = true;
    SetExitInfoPage(CdPage);
}

void PlayTrack(int n) {
    CdPlayKey(static_cast<uint8_t>(n));
}

void WholeScreenCleared(int) {
    WholeScreenWindow();
    kit::ClearScreen();
}

[[noreturn]] void Lockout(int) {
    WholeScreenWindow();
    kit::ClearScreen();
    kit::WriteLnColor(0, LightRed, 0, "USER LOCK OUT !!!");
    kit::WriteLnColor(0, LightRed, 1, "DON'T EVER COME BACK!!!!");
    kit::SetSecurity(0);
    kit::HangUp();
}

[[noreturn]] void HangUpCaller(int) {
    WholeScreenWindow();
    pc::ClrScr();
    kit::HangUp();
}

void MoreTime(int) {
    kit::AddTime(HotkeyMinutes);
    ShowStatusPage(2);
}

void LessTime(int) {
    kit::SubtractTime(HotkeyMinutes);
    ShowStatusPage(2);
}

// An action that takes nothing and whose result, if any, nobody looks at.
template <auto F> void Call(int) {
    (void)F();
}

// Conditions.

bool CdKeysLive(int) {
    return CdPageActive;
}

struct Hotkey {
    uint8_t First, Last;    // scan codes of the run, both included
    bool (*Condition)(int); // nullptr: always
    void (*Action)(int);
    bool Restart; // sets RestartPending once the action is done
};

// In the order the keys are tested; a key matches one row only.
constexpr Hotkey Hotkeys[] = {
    {pc::ScanF1, pc::ScanF10, nullptr, ShowChosenPage, false},
    {pc::ScanShiftF1, pc::ScanShiftF1, nullptr, ShowCdPlayer, false},
    {pc::ScanShiftF2, pc::ScanShiftF2, CdKeysLive, Call<CdStop>, false},
    {pc::ScanShiftF3, pc::ScanShiftF3, CdKeysLive, Call<CdResume>, false},
    {pc::ScanShiftF4, pc::ScanShiftF4, CdKeysLive, Call<CdEject>, false},
    {pc::ScanShiftF5, pc::ScanShiftF5, CdKeysLive, Call<CdCloseTray>, false},
    {pc::ScanShiftF6, pc::ScanShiftF6, CdKeysLive, Call<CdReset>, false},
    {pc::ScanCtrlF1, pc::ScanCtrlF10, CdKeysLive, PlayTrack, false},
    {pc::ScanAltF1, pc::ScanAltF10, HasSysopCommand, SysopCommand, true},
    {pc::ScanAltC, pc::ScanAltC, nullptr, Call<ExternalChat>, true},
    {pc::ScanAltJ, pc::ScanAltJ, nullptr, Call<DosShell>, true},
    {pc::ScanAltR, pc::ScanAltR, nullptr, WholeScreenCleared, true},
    {pc::ScanAltE, pc::ScanAltE, nullptr, Call<SysopEditsCaller>, true},
    {pc::ScanAltG, pc::ScanAltG, nullptr, Call<Garble>, false},
    {pc::ScanAltL, pc::ScanAltL, nullptr, Lockout, false},
    {pc::ScanAltH, pc::ScanAltH, nullptr, HangUpCaller, false},
    {pc::ScanPgUp, pc::ScanPgUp, nullptr, MoreTime, false},
    {pc::ScanPgDn, pc::ScanPgDn, nullptr, LessTime, false},
    {pc::ScanAltU, pc::ScanAltU, nullptr, Call<SendFile>, true},
    {pc::ScanAltS, pc::ScanAltS, nullptr, Call<SecurityBox>, true},
    {pc::ScanAltW, pc::ScanAltW, nullptr, Call<WallPicker>, true},
};

constexpr bool RunsApart() {
    for (const Hotkey& a : Hotkeys) {
        if (a.First > a.Last) return false;
        for (const Hotkey& b : Hotkeys)
            if (&a != &b && a.First <= b.Last && b.First <= a.Last) return false;
    }
    return true;
}
static_assert(RunsApart(), "every scan code belongs to one hotkey row at most");

} // namespace

void SysopHotkey(uint8_t code) {
    for (const Hotkey& h : Hotkeys) {
        if (code < h.First || code > h.Last) continue;
        const int n = code - h.First + 1;
        if (h.Condition && !h.Condition(n)) return;
        h.Action(n);
        if (h.Restart) RestartPending = true;
        return;
    }
}

} // namespace console
