// The hotkey table's dispatch: which keys leave the main screen alone, and
// that the keys around each run of hotkeys do nothing at all.
#include "console/hotkeys.h"
#include "console/statuspage.h"
#include "platform/pc/keys.h"

#include "console_fixture.h"

#include <cstring>

namespace consoletest {
namespace {

using termtest::Fake;

class HotkeyTest : public ConsoleTest {
  protected:
    std::string Screen() const {
        std::string s;
        for (int row = 1; row <= 25; ++row) s += ScreenText(row);
        return s;
    }
};

TEST_F(HotkeyTest, KeysThatKeepTheMainScreen) {
    const uint8_t codes[] = {pc::ScanF1,      pc::ScanF10,    pc::ScanShiftF1, pc::ScanShiftF2,
                             pc::ScanShiftF6, pc::ScanCtrlF1, pc::ScanCtrlF10, pc::ScanPgUp,
                             pc::ScanPgDn,    pc::ScanAltG};
    for (uint8_t code : codes) {
        SCOPED_TRACE(+code);
        console::RestartPending = false;
        console::CdPageActive = true;
        console::SysopHotkey(code);
        EXPECT_FALSE(console::RestartPending);
    }
}

TEST_F(HotkeyTest, KeysBesideTheHotkeysDoNothing) {
    Remote(true);
    console::ShowStatusPage(4);
    console::CdPageActive = true;
    liner::ConfigRa.SysopCommand[0] = "cmd";
    liner::ConfigRa.SysopCommand[9] = "cmd";
    const std::string screen = Screen();
    const uint8_t codes[] = {
        pc::ScanF1 - 1,                                  // before F1
        pc::ScanF10 + 1,                                 // after F10
        pc::ScanDel,                                     // before Shift-F1
        pc::ExtScan(pc::ExtKey::F7, pc::KeyMod::Shift),  // after Shift-F6
        pc::ExtScan(pc::ExtKey::F10, pc::KeyMod::Shift), // before Ctrl-F1
        pc::ScanAltF10 + 1,                              // after Alt-F10
        pc::ExtScan(pc::ExtKey::F11, pc::KeyMod::Alt),   // Alt-F11
        pc::CharScan('t'),                               // Alt-T, between Alt-R and Alt-U
        pc::CharScan('k'),                               // Alt-K, between Alt-J and Alt-L
        pc::ScanAltD,                                    // the kit's key, not the door's
        pc::ScanUp,                                      // a cursor key
    };
    for (uint8_t code : codes) {
        SCOPED_TRACE(+code);
        console::SysopHotkey(code);
        EXPECT_FALSE(console::RestartPending);
        EXPECT_EQ(console::SysopPage, 4);
        EXPECT_EQ(+ExitInfoOnDisk().StatusLine, +record.StatusLine);
        EXPECT_EQ(kit::TerminalState.TimeLeft, 60);
        EXPECT_EQ(Screen(), screen);
        EXPECT_TRUE(Fake.sent.empty());
    }
}

} // namespace
} // namespace consoletest
