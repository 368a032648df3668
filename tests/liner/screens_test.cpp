// A caller who never opens the history sees the screens the door has always
// sent, byte for byte, but for the menu's hint and a line of the help, which
// name the history's key. A scripted visit (the menu, the help, a line added on a wall of
// stray colours, the next screen, the farewell) is compared with what the
// door sent before the history existed, tests/liner/data/caller_visit.bin
// (VEX_WRITE_CALLER_VISIT=FILE writes what this build sends).
#include "door_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using linertest::ArtMark;
using linertest::Count;
using linertest::DoorTest;
using termtest::Fake;

class CallerVisit : public DoorTest {};

TEST_F(CallerVisit, ACallerWhoNeverOpensTheHistorySeesTheDoorsScreensOfBefore) {
    liner::LinerStoreRecord wall;
    for (int k = 0; k < 12; ++k) {
        wall.Names[k] = "Writer " + std::to_string(k + 1);
        wall.Lines[k] = "a line of the wall, number " + std::to_string(k + 1) + " \xB0\xB1\xB2";
        std::string colors;
        for (size_t i = 0; i < wall.Lines[k].size(); ++i)
            colors += static_cast<char>((i + k) % 17); // 0 and 16: the colour before
        wall.Colors[k] = colors.substr(0, 20 + k);     // some lines short of colours
    }
    wall.Lines[3] = "hi @NAME@ from @LOCATION@";
    WriteStore(wall);
    bool helped = false, back = false, saved = false;
    whenCalled = [&] {
        if (!helped && Fake.sent.find("return to the wall") != std::string::npos) {
            helped = true;
            pc::PushBiosKey(0x3920); // the sysop's space bar ends the help
        }
        if (helped && !back && Count(Fake.sent, ArtMark) == 2) {
            back = true;
            CallerTypes("\r\rHi" + Up() + "there" + Down() + Down() + "!\r\r");
        }
        if (back && !saved && Count(Fake.sent, ArtMark) == 3) {
            saved = true;
            CallerTypes("\x1b");
        }
    };
    CallerTypes(Right() + Right() + Left() + "\r"); // to Help
    EXPECT_EQ(RunDoorProgram(), pc::ExitNormal);
    whenCalled = nullptr;
    ASSERT_TRUE(saved);
    if (const char* out = std::getenv("VEX_WRITE_CALLER_VISIT"))
        kittest::WriteBytes(out, Fake.sent);

    std::string before =
        kittest::ReadBytes(std::string(VEX_SOURCE_DIR) + "/tests/liner/data/caller_visit.bin");
    ASSERT_FALSE(before.empty());
    // The one change: the hint on the prompt bar names the history's key.
    const std::string oldHint = "left / right to choose \xF9 Enter to select \xF9 Esc to leave";
    const std::string newHint =
        "left / right to choose \xF9 Enter to select \xF9 H history \xF9 Esc to leave";
    size_t hints = 0;
    for (size_t at = before.find(oldHint); at != std::string::npos;
         at = before.find(oldHint, at + newHint.size())) {
        // Centred on the row: six blanks fewer in front of the longer hint.
        before.replace(at - 6, 6 + oldHint.size(), newHint);
        ++hints;
    }
    EXPECT_EQ(hints, 3u) << "the art of three main screens";
    // And the help tells of it in one more line.
    const std::string oldHelp = "  callers left. You may add one line on every visit.";
    const std::string newHelp =
        "  callers left. You may add one line on every visit; \x1b[0;1;37;40mH\x1b[0;0;37;40m on "
        "the main screen\r\n\x1b[0;0;37;40m  pages back through every line the wall has kept, "
        "each with its date.";
    const size_t help = before.find(oldHelp);
    ASSERT_NE(help, std::string::npos);
    before.replace(help, oldHelp.size(), newHelp);
    if (Fake.sent != before) {
        size_t at = 0;
        while (at < before.size() && at < Fake.sent.size() && before[at] == Fake.sent[at]) ++at;
        ADD_FAILURE() << "the caller's bytes differ from byte " << at << " of " << before.size()
                      << ": before \"" << before.substr(at > 20 ? at - 20 : 0, 60) << "\", now \""
                      << Fake.sent.substr(at > 20 ? at - 20 : 0, 60) << "\"";
    }
}

} // namespace
