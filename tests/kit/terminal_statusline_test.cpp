// The kit's local status line: templates, tilde codes and drawing.
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/statusline.h"
#include "kit/terminal/windows.h"
#include "terminal_fakes.h"

#include <gtest/gtest.h>

namespace {

using namespace termtest;
using kit::DoorState;
using kit::TerminalState;

class StatusLineTest : public TerminalTest {
  protected:
    void SetUp() override {
        TerminalTest::SetUp();
        DoorState.UserName = "JOHN SMITH";
        DoorState.UserLocation = "springfield";
        DoorState.SecurityLevel = 100;
        DoorState.BaudText = "38400 BAUD";
        DoorState.ThisNode = "001";
        DoorState.DoorName = "VexLine  ";
        DoorState.BBSName = "THE TEST BOARD";
        DoorState.SysopName = "SYSOP PERSON";
        for (auto& f : DoorState.FlagText) f = "X-------";
        DoorState.StartDate = "12-23-26";
        DoorState.StartTime = "11:59:01";
    }
};

TEST_F(StatusLineTest, TildeCodesAreFilledAtEveryDrawing) {
    const struct {
        const char* templ;
        const char* expected;
    } cases[] = {
        {"~R|", "125 Min |"},   {"~S|", "100  |"}, {"~C", "12:00"},  {"~A", "[ANSI]"},
        {"~B|", "38400 Bps |"}, {"X~QY", "X?QY"},  {"end~", "end?"}, {"~r~~R", "?r?125 Min "},
    };
    Remote(true);
    TerminalState.TimeLeft = 125;
    for (const auto& c : cases) EXPECT_EQ(kit::ExpandStatusCodes(c.templ), c.expected) << c.templ;
    TerminalState.GraphicsMode = 0;
    TerminalState.TimeLeft = 12345;
    EXPECT_EQ(kit::ExpandStatusCodes("~A"), "      ");
    EXPECT_EQ(kit::ExpandStatusCodes("~R"), "12345 Mi");
    TerminalState.TimeLeft = -5;
    EXPECT_EQ(kit::ExpandStatusCodes("~R"), "-5 Min  ");
}

TEST_F(StatusLineTest, CodesNeverMakeTheRowLongerThan78) {
    std::string templ(70, 'x');
    templ += "~R~R~R";
    EXPECT_EQ(kit::ExpandStatusCodes(templ).size(), 78u);
}

TEST_F(StatusLineTest, PageOneTopPutsTheLineNumberAtAFixedColumn) {
    kit::BuildStatusPages();
    const std::string top = kit::ExpandStatusCodes(TerminalState.StatusTop[1].view());
    EXPECT_EQ(top, "John Smith of Springfield at 38400 Bps " + std::string(29, ' ') + "[Line 001]");
    EXPECT_EQ(top.size(), 78u);
    // The door's name, trailing blanks removed, right-aligned in 20 columns.
    EXPECT_EQ(TerminalState.StatusBottom[1].str(),
              "Security: ~S  Time : ~R     ~A" + std::string(14 + 13, ' ') + "VexLine");
    EXPECT_EQ(TerminalState.StatusTop[2].str(), "BBS Name:   The Test Board");
    EXPECT_EQ(TerminalState.StatusBottom[2].str(), "Sysop Name: Sysop Person");
}

TEST_F(StatusLineTest, LongNameAndLocationLeaveNoBlanksAndAreCutAt78) {
    DoorState.UserName = std::string(30, 'N');
    DoorState.UserLocation = std::string(25, 'l');
    kit::BuildStatusPages();
    const std::string names = "N" + std::string(29, 'n') + " of L" + std::string(24, 'l');
    EXPECT_EQ(TerminalState.StatusTop[1].str(), names + " at ~B[Line 001]");
    EXPECT_EQ(kit::ExpandStatusCodes(TerminalState.StatusTop[1].view()),
              names + " at 38400 Bps [Line");

    DoorState.UserLocation = std::string(60, 'l');
    kit::BuildStatusPages();
    EXPECT_EQ(TerminalState.StatusTop[1].size(), 78u);
}

TEST_F(StatusLineTest, DrawnPageOneRowsInBlackOnGrey) {
    Remote(true);
    TerminalState.TimeLeft = 125;
    kit::BuildStatusPages();
    pc::GotoXY(7, 9);
    kit::StatusPage(1);
    EXPECT_EQ(ScreenText(24, 2, 78),
              "John Smith of Springfield at 38400 Bps " + std::string(29, ' ') + "[Line 001]");
    EXPECT_EQ(ScreenText(25, 2, 44),
              std::string("Security: 100  ") + "  Time : " + "125 Min " + "     " + "[ANSI]" + " ");
    for (int column : {1, 40, 80}) {
        EXPECT_EQ(AttrAt(column, 24), 0x70);
        EXPECT_EQ(AttrAt(column, 25), 0x70);
    }
    EXPECT_EQ(CharAt(1, 24), ' ');
    EXPECT_EQ(pc::WhereX(), 7);
    EXPECT_EQ(pc::WhereY(), 9);
    EXPECT_TRUE(Fake.sent.empty()); // the caller never sees it
}

TEST_F(StatusLineTest, PageThreeShowsStartClockAndSnoop) {
    kit::StatusPage(3);
    EXPECT_EQ(TrimmedRow(24),
              " Program started on: 12-23-26 at 11:59   Current Time : 12:00   60 Min   Left");
    EXPECT_EQ(TrimmedRow(25), " Flags:  A:[X-------]  B:[X-------]  C:[X-------]  D:[X-------]   "
                              "[Snoop ON]");
    TerminalState.LocalDisplay = false;
    kit::DrawStatusLine();
    EXPECT_NE(TrimmedRow(25).find("[Snoop OFF]"), std::string::npos);
}

TEST_F(StatusLineTest, EmptyPagesDrawBlankGreyRows) {
    for (uint8_t page = 4; page <= 9; ++page) {
        kit::PutAttrText(1, 24, 0x1F, std::string(80, 'x'));
        kit::PutAttrText(1, 25, 0x1F, std::string(80, 'x'));
        kit::StatusPage(page);
        EXPECT_EQ(TrimmedRow(24), "") << int(page);
        EXPECT_EQ(TrimmedRow(25), "");
        EXPECT_EQ(AttrAt(2, 24), 0x70);
        EXPECT_EQ(AttrAt(79, 25), 0x70);
    }
}

TEST_F(StatusLineTest, PageTenClearsTheRowsAndALaterPageShowsThemAgain) {
    kit::BuildStatusPages();
    kit::StatusPage(2);
    ASSERT_TRUE(TerminalState.StatusLineOn);
    pc::GotoXY(3, 4);
    kit::StatusPage(10);
    EXPECT_FALSE(TerminalState.StatusLineOn);
    EXPECT_EQ(TerminalState.CurrentPage, 10);
    EXPECT_EQ(TrimmedRow(24), "");
    EXPECT_EQ(AttrAt(1, 24), 0x07);
    EXPECT_EQ(AttrAt(80, 25), 0x07);
    EXPECT_EQ(pc::WhereX(), 3);
    EXPECT_EQ(pc::WhereY(), 4);
    kit::StatusPage(2);
    EXPECT_EQ(TrimmedRow(24), " BBS Name:   The Test Board");
}

TEST_F(StatusLineTest, DrawingWithTheCursorOnTheRowsMovesItAbove) {
    pc::GotoXY(1, 22);
    pc::ConWrite("keep me");
    pc::GotoXY(5, 24);
    kit::StatusPage(1);
    EXPECT_EQ(pc::WhereY(), 23);
    EXPECT_EQ(pc::WhereX(), 5);
    EXPECT_EQ(TrimmedRow(21), "keep me");
    // Text written next stays above the status rows.
    kit::WriteLnColor(0, 7, 0, "next");
    EXPECT_EQ(AttrAt(10, 24), 0x70);
    EXPECT_EQ(pc::WhereY(), 23);
}

TEST_F(StatusLineTest, HelpersPadCutAndSplit) {
    EXPECT_EQ(kit::PadRight("ab", 4), "ab  ");
    EXPECT_EQ(kit::PadRight("abcdef", 4), "abcd");
    EXPECT_EQ(kit::PadLeft("ab", 4), "  ab");
    EXPECT_EQ(kit::PadLeft("abcdef", 4), "abcd");
    EXPECT_EQ(kit::Replicate(0, 'x'), "");
    EXPECT_EQ(kit::Replicate(-3, 'x'), "");
    EXPECT_EQ(kit::Replicate(3, 'x'), "xxx");
    EXPECT_EQ(kit::FirstWords("  14400  bps arq", 2), "14400 bps");
    EXPECT_EQ(kit::FirstWords("", 1), "");
    EXPECT_EQ(kit::FirstChars("abc", 5), "abc");
}

} // namespace
