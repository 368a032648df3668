#include "console/statuspage.h"
#include "console/twodigits.h"

#include "console_fixture.h"

namespace consoletest {
namespace {

const std::string Title = "    VEX-LINER BY    \xB3";

TEST(TwoDigits, PadsToTwoAndKeepsLonger) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"", "00"}, {"7", "07"}, {"12", "12"}, {"123", "123"}};
    for (const Case& c : cases) EXPECT_EQ(console::TwoDigits(c.in), c.out) << c.in;
}

class StatusPageTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        clock.SetDate({2026, 2, 3, 2});
        clock.Set({9, 5, 7, 0});
        kit::TerminalState.TimeLeft = 60;
    }
    // The credit box of row 25 with its separator, as drawn.
    static std::string Credit() { return ScreenText(25, 1, 21); }
};

TEST_F(StatusPageTest, PagesShowTheirFactsOnRows24And25) {
    struct Case {
        uint16_t page;
        std::string top;
        std::string bottomAfterCredit; // columns 22 to 80
    };
    const Case cases[] = {
        {1, Place({{1, Title + " Name: John Smith,"}, {50, "Handle: Johnny"}}),
         Place({{22, " 38400 BAUD"}, {50, "[F1..F9] For More"}})},
        {2,
         Place({{1, Title + " Security: 100,"}, {44, "TimeLeft: 60,"}, {63, "Screenlength: 24"}}),
         Place({{22, " Flags:  A X-------   B -------X   C X-X-----   D --------"}})},
        {3, Place({{1, Title + " Voice:555-0101"}, {46, " Data:555-0100"}, {70, "Calls:42"}}),
         Place({{22, " location:Springfield"}, {58, "03-02-2026"}, {70, "09:05:07"}})},
        {4, Place({{1, Title + " # of Downloads: 12,"}, {51, "KB'S DOWNLOAD: 4096"}}),
         Place({{22, " # of Uploads  : 7,"}, {51, "KB'S UPLOAD  : 300"}})},
        {5, Place({{1, Title + " User Sinds: 01-01-95"}, {51, "BIRTHDATE: 05-17-70"}}),
         Place({{22, " SUB DATE  : 12-31-26"}, {51, "LAST ON  : 12-20-26"}})},
        {6, Title + "ALT [J] DOS-SHELL    [L] LOCKOUT  [H] HANGUP  [U] Send File",
         Place({{22, "ALT [S] Set Security [C] CHAT     [G] GARBLE  [E] Edit User"}})},
        {8, Place({{1, Title + "                    VEX-LINER V0.1"}}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Fill(24, 'Z', 0x70);
        Fill(25, 'Z', 0x70);
        console::ShowStatusPage(c.page);
        EXPECT_EQ(console::SysopPage, c.page);
        EXPECT_EQ(ScreenText(24), c.top);
        EXPECT_EQ(ScreenText(25, 19, 2), "  "); // the credit box ends in blanks
        EXPECT_EQ(CharAt(21, 25), '\xB3');
        if (!c.bottomAfterCredit.empty()) {
            EXPECT_EQ(ScreenText(25, 22, 59), c.bottomAfterCredit.substr(21));
        }
        for (int row = 24; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) ASSERT_EQ(AttrAt(col, row), StatusAttr);
    }
}

TEST_F(StatusPageTest, CreditAndAdvertPagesKeepTheBoxes) {
    console::ShowStatusPage(1);
    const std::string credit = Credit();
    for (uint16_t page : {7, 8}) {
        console::ShowStatusPage(page);
        EXPECT_EQ(ScreenText(24, 1, 21), Title);
        EXPECT_EQ(Credit(), credit);
        EXPECT_NE(TrimmedRow(24).size(), 21u); // something follows the separator
        EXPECT_NE(TrimmedRow(25).size(), 21u);
    }
}

TEST_F(StatusPageTest, BlankPagesInStatusColoursAndOnBlack) {
    for (auto [page, attr] : {std::pair<uint16_t, uint8_t>{9, StatusAttr}, {10, StatusFg}}) {
        SCOPED_TRACE(page);
        Fill(24, 'Z', 0x70);
        Fill(25, 'Z', 0x70);
        console::ShowStatusPage(page);
        for (int row = 24; row <= 25; ++row) {
            EXPECT_EQ(ScreenText(row), std::string(80, ' '));
            for (int col = 1; col <= 80; ++col) ASSERT_EQ(AttrAt(col, row), attr);
        }
    }
}

TEST_F(StatusPageTest, LongNameIsCutAndTheHandleKeepsItsColumn) {
    liner::DoorExitInfo.Name = std::string(35, 'N');
    console::ShowStatusPage(1);
    EXPECT_EQ(ScreenText(24, 29, 21), std::string(21, 'N'));
    EXPECT_EQ(ScreenText(24, 50, 14), "Handle: Johnny");
    EXPECT_EQ(TrimmedRow(24).find(','), std::string::npos);
}

TEST_F(StatusPageTest, NegativeTimeLeftShowsItsSign) {
    kit::TerminalState.TimeLeft = -3;
    console::ShowStatusPage(2);
    EXPECT_EQ(ScreenText(24, 44, 13), "TimeLeft: -3,");
}

TEST_F(StatusPageTest, ClockOfPage3Ticks) {
    console::ShowStatusPage(3);
    clock.Advance(60 * 1000 + 500);
    console::ShowStatusPage(3);
    EXPECT_EQ(ScreenText(25, 70, 8), "09:06:07");
}

TEST_F(StatusPageTest, DrawsInPlaceAndTouchesNothingAbove) {
    Fill(23, 'W', 0x4F);
    Fill(24, 'Z', 0x70);
    console::ShowStatusPage(1);
    EXPECT_EQ(ScreenText(23), std::string(80, 'W'));
    EXPECT_EQ(AttrAt(80, 23), 0x4F);
    EXPECT_EQ(ScreenText(24).find('Z'), std::string::npos);
}

TEST_F(StatusPageTest, Page9LeavesTheWholeScreenAsWindow) {
    pc::Window(1, 1, 80, 23);
    console::ShowStatusPage(9);
    console::ShowStatusPage(1);
    EXPECT_EQ(pc::TextConsole.WindTop, 0);
    EXPECT_EQ(pc::TextConsole.WindBottom, 24);
    EXPECT_EQ(pc::TextConsole.WindRight, 79);
}

TEST_F(StatusPageTest, PagesOutsideTheRangeDrawNothing) {
    Fill(24, 'Z', 0x70);
    console::ShowStatusPage(0);
    console::ShowStatusPage(11);
    EXPECT_EQ(ScreenText(24), std::string(80, 'Z'));
    EXPECT_EQ(console::SysopPage, 1);
}

} // namespace
} // namespace consoletest
