#include "console/statuspage.h"

#include "console/consolestate.h"
#include "console/twodigits.h"
#include "directvideo/directvideo.h"
#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "platform/display/textcon.h"
#include "platform/pc/clock.h"
#include "platform/pc/intr.h"
#include "platform/pc/regs.h"
#include "records/doorfiles.h"
#include "records/textfit.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace console {

namespace {

constexpr std::string_view Bar = "\xB3";
constexpr std::string_view TitleBox = "    VEX-LINER BY    ";
constexpr std::string_view CreditBox = "  THE VEXLINE TEAM  ";
constexpr std::string_view AdvertOne = "Sign the wall: one line a call, in your own colours.";
constexpr std::string_view AdvertTwo = "vexline, the one-liner wall door. Free for every sysop.";
constexpr std::string_view CreditLine = " Written by the vexline team. Pass it on to your callers.";
static_assert(TitleBox.size() == 20 && CreditBox.size() == 20);
static_assert(AdvertOne.size() <= 58 && AdvertTwo.size() <= 58 && CreditLine.size() <= 59);

struct Piece {
    std::string text;
    int width;
};

// Each piece fitted to its visible width, joined, and cut to the row.
std::string Row(std::initializer_list<Piece> pieces) {
    std::string row;
    for (const Piece& p : pieces) row += liner::PadVisible(p.text, p.width);
    if (row.size() > StatusWidth) row.resize(StatusWidth);
    return row;
}

std::string Title() {
    return std::string(TitleBox) + std::string(Bar);
}
std::string Credit() {
    return std::string(CreditBox) + std::string(Bar);
}

template <class Int> std::string Num(Int value) {
    return std::to_string(value);
}

std::string TodayText() {
    pc::Registers r;
    r.ax = 0x2A00;
    pc::MsDos(r);
    return TwoDigits(Num(pc::Lo(r.dx))) + "-" + TwoDigits(Num(pc::Hi(r.dx))) + "-" + Num(r.cx);
}

std::string NowText() {
    pc::Registers r;
    r.ax = 0x2C00;
    pc::MsDos(r);
    return TwoDigits(Num(pc::Hi(r.cx))) + ":" + TwoDigits(Num(pc::Lo(r.cx))) + ":" +
           TwoDigits(Num(pc::Hi(r.dx)));
}

} // namespace

StatusColour StatusColours() {
    return {liner::ConfigRa.StatusForeground, liner::ConfigRa.StatusBackground};
}

StatusRows BuildStatusPage(uint16_t page) {
    const kit::ExitInfoRecord& e = liner::DoorExitInfo;
    const kit::DoorStateRecord& d = kit::DoorState;
    const std::string blank(StatusWidth, ' ');
    switch (page) {
    case 1:
        return {Row({{Title() + " Name: " + e.Name.str() + ",", 49},
                     {"Handle: " + e.Handle.str(), 32}}),
                Row({{Credit() + " " + d.BaudText.str(), 49}, {"[F1..F9] For More", 32}})};
    case 2:
        return {
            Row({{Title() + " Security: " + Num(e.Security) + ",", 43},
                 {"TimeLeft: " + Num(kit::TerminalState.TimeLeft) + ",", 19},
                 {"Screenlength: " + Num(e.ScreenLength), 18}}),
            Row({{Credit() + " Flags:  A " + d.FlagText[0].str() + "   B " + d.FlagText[1].str() +
                      "   C " + d.FlagText[2].str() + "   D " + d.FlagText[3].str(),
                  80}})};
    case 3:
        return {Row({{Title() + " Voice:" + e.VoicePhone.str(), 45},
                     {" Data:" + e.DataPhone.str(), 24},
                     {"Calls:" + Num(e.NoCalls), 12}}),
                Row({{Credit() + " location:" + e.Location.str(), 57},
                     {TodayText(), 12},
                     {NowText(), 12}})};
    case 4:
        return {Row({{Title() + " # of Downloads: " + Num(e.Downloads) + ",", 50},
                     {"KB'S DOWNLOAD: " + Num(e.DownloadsK), 30}}),
                Row({{Credit() + " # of Uploads  : " + Num(e.Uploads) + ",", 50},
                     {"KB'S UPLOAD  : " + Num(e.UploadsK), 30}})};
    case 5:
        return {Row({{Title() + " User Sinds: " + e.FirstDate.str(), 50},
                     {"BIRTHDATE: " + e.BirthDate.str(), 30}}),
                Row({{Credit() + " SUB DATE  : " + e.SubDate.str(), 50},
                     {"LAST ON  : " + e.LastDate.str(), 30}})};
    case 6:
        return {
            Row({{Title() + "ALT [J] DOS-SHELL    [L] LOCKOUT  [H] HANGUP  [U] Send File ", 80}}),
            Row({{Credit() + "ALT [S] Set Security [C] CHAT     [G] GARBLE  [E] Edit User ", 80}})};
    case 7:
        return {Row({{Title() + " " + std::string(AdvertOne), 80}}),
                Row({{Credit() + " " + std::string(AdvertTwo), 80}})};
    case 8:
        return {Row({{Title() + "                    VEX-LINER V0.1", 80}}),
                Row({{Credit() + std::string(CreditLine), 80}})};
    default: return {blank, blank};
    }
}

namespace {

std::string heldNote;
int64_t heldUntil = 0;

// Draws the held note while its time lasts; false when none is up.
bool ShowHeldNote() {
    if (heldUntil == 0) return false;
    if (pc::TheClock().MonotonicMs() >= heldUntil) {
        heldUntil = 0;
        return false;
    }
    constexpr uint8_t White = 15, Red = 4;
    const std::string top = heldNote.substr(0, StatusWidth);
    const std::string rest = heldNote.size() > top.size() ? heldNote.substr(top.size()) : "";
    dv::WriteColorAt(1, StatusTopRow, White, Red, top + std::string(StatusWidth - top.size(), ' '));
    dv::WriteColorAt(
        1, StatusBottomRow, White, Red,
        rest.substr(0, StatusWidth) +
            std::string(StatusWidth - std::min<size_t>(rest.size(), StatusWidth), ' '));
    return true;
}

} // namespace

void HoldStatusNote(const std::string& text, int ms) {
    heldNote = text;
    heldUntil = pc::TheClock().MonotonicMs() + ms;
    ShowHeldNote();
}

void ShowStatusPage(uint8_t page) {
    if (page < 1 || page > LastStatusPage) return;
    SysopPage = page;
    if (ShowHeldNote()) return;
    StatusColour c = StatusColours();
    if (page == 10) c.Background = 0;
    StatusRows rows = BuildStatusPage(page);
    dv::WriteColorAt(1, StatusTopRow, c.Foreground, c.Background, rows.Top);
    dv::WriteColorAt(1, StatusBottomRow, c.Foreground, c.Background, rows.Bottom);
    if (page == 9) pc::Window(1, 1, 80, 25);
}

} // namespace console
