#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "liner/linerstate.h"
#include "liner/macros.h"
#include "platform/pc/clock.h"
#include "records/doorfiles.h"

#include <gtest/gtest.h>

namespace {

using liner::LinerState;

class Macros : public ::testing::Test {
  protected:
    pc::FakeClock clock{{2026, 3, 5, 4}, {9, 5, 3, 0}};

    void SetUp() override {
        pc::SetClock(&clock);
        liner::LinerStateDefaults();
        liner::DoorExitInfo = kit::ExitInfoRecord{};
        liner::DoorExitInfo.Name = "John Smith";
        liner::DoorExitInfo.Handle = "Jsmith";
        liner::DoorExitInfo.VoicePhone = "555-1234";
        liner::DoorExitInfo.DataPhone = "555-9876";
        liner::DoorExitInfo.NoCalls = 42;
        kit::DoorState = kit::DoorStateRecord{};
        kit::DoorState.UserLocation = "Springfield";
        kit::DoorState.UserFirstName = "JOHN";
        kit::DoorState.UserLastName = "SMITH";
        kit::DoorState.SecurityLevel = 65535;
        kit::TerminalState.TimeLeft = -3;
    }
    void TearDown() override { pc::SetClock(nullptr); }

    // Expands a line whose characters all have colour c; returns the line
    // and its colours.
    static std::pair<std::string, std::string> Expand(const std::string& line, char c = 4) {
        std::string text = line, colors(line.size(), c);
        liner::ExpandMacros(text, colors);
        return {text, colors};
    }
};

struct MacroCase {
    std::string line, expanded;
};

TEST_F(Macros, EveryWordExpandsToTheViewersFacts) {
    const MacroCase cases[] = {
        {"@TURBOCALL@", "FUCK"},
        {"hi @HANDLE@", "hi Jsmith"},
        {"@NAME@!", "John Smith!"},
        {"@name@ @Name@", "John Smith John Smith"},
        {"@VOICE@/@DATA@", "555-1234/555-9876"},
        {"@CALLS@ calls", "42 calls"},
        {"from @LOCATION@", "from Springfield"},
        {"@FIRST@ @LAST@", "JOHN SMITH"},
        {"level @SECURITY@", "level 65535"},
        {"@LEFT@ min", "-3 min"},
        {"@TIME@ and @TIME@", "9:5:3 and 9:5:3"},
        {"@DATE@", "5-3-2026"},
        {"@NAME", "@NAME"},
        {"no words", "no words"},
    };
    for (const MacroCase& c : cases) EXPECT_EQ(Expand(c.line).first, c.expanded) << c.line;
}

TEST_F(Macros, InsertedCharactersAreLightGreyAndTheRestKeepItsColours) {
    std::string text = "a@NAME@b", colors = "\x01\x02\x02\x02\x02\x02\x02\x03";
    liner::ExpandMacros(text, colors);
    EXPECT_EQ(text, "aJohn Smithb");
    EXPECT_EQ(colors, "\x01" + std::string(10, '\x07') + "\x03");
}

TEST_F(Macros, AnEmptyValueRemovesTheWordAndItsColours) {
    liner::DoorExitInfo.Handle = "";
    std::string text = "x@HANDLE@y", colors = std::string("\x05") + std::string(8, '\x06') + "\x09";
    liner::ExpandMacros(text, colors);
    EXPECT_EQ(text, "xy");
    EXPECT_EQ(colors, "\x05\x09");
}

TEST_F(Macros, AValueHoldingItsOwnWordIsInsertedOnce) {
    liner::DoorExitInfo.Handle = "I am @HANDLE@";
    auto [line, colors] = Expand("@HANDLE@ and @handle@");
    EXPECT_EQ(line, "I am @HANDLE@ and I am @HANDLE@");
    EXPECT_EQ(colors.size(), line.size());
}

TEST_F(Macros, ExpansionIsCutAt255Characters) {
    liner::DoorExitInfo.Name = std::string(35, 'N');
    std::string line;
    for (int i = 0; i < 10; ++i) line += "@NAME@";
    auto [expanded, colors] = Expand(line);
    EXPECT_EQ(expanded, std::string(255, 'N'));
    EXPECT_EQ(colors, std::string(255, '\x07'));
}

TEST_F(Macros, ReplaceWordWithAShortColourStringAppendsTheColours) {
    std::string colors = "\x02";
    EXPECT_EQ(liner::ReplaceWord("ab@X@", "@x@", "12", colors), "ab12");
    EXPECT_EQ(colors, "\x02\x07\x07");
}

} // namespace
