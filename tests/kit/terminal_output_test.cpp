// Door output: the exact bytes an ANSI caller, a plain caller and the local
// screen get.
#include "kit/terminal/dooroutput.h"
#include "terminal_fakes.h"

#include <gtest/gtest.h>

namespace {

using namespace termtest;
using kit::TerminalState;

class OutputTest : public TerminalTest {};

struct SgrCase {
    uint8_t background, foreground, blink;
    const char* expected; // without the ESC
};

TEST_F(OutputTest, SgrSequenceForEveryKindOfColour) {
    const SgrCase cases[] = {
        {0, 7, 0, "[0;0;37;40m"},  {1, 14, 0, "[0;1;33;44m"}, {1, 14, 1, "[1;5;33;44m"},
        {0, 0, 0, "[0;0;30;40m"},  {4, 9, 0, "[0;1;34;41m"},  {6, 3, 0, "[0;0;36;43m"},
        {7, 15, 1, "[1;5;37;47m"}, {12, 2, 0, "[0;0;32;41m"}, // background 8-15 reads as 0-7
    };
    for (const SgrCase& c : cases) {
        EXPECT_EQ(kit::SgrSequence(c.background, c.foreground, c.blink), E(c.expected))
            << int(c.background) << "/" << int(c.foreground) << "/" << int(c.blink);
    }
}

TEST_F(OutputTest, LineToAnsiCallerEndsInBlackAndRestoresTheColour) {
    Remote(true);
    kit::WriteLnColor(0, 7, 0, "Hi");
    EXPECT_EQ(Fake.sent, E("[0;0;37;40m") + "Hi" + E("[0;0;30;40m") + "\r\n" + E("[0;0;37;40m"));
    EXPECT_EQ(TerminalState.CurForeground, 7);
}

TEST_F(OutputTest, LineToPlainCallerIsBareTextButLocalScreenHasTheColour) {
    Remote(false);
    pc::GotoXY(1, 5);
    kit::WriteLnColor(0, 7, 0, "Hi");
    EXPECT_EQ(Fake.sent, "Hi\r\n");
    EXPECT_EQ(CharAt(1, 5), 'H');
    EXPECT_EQ(AttrAt(1, 5), 0x07);
    kit::WriteColor(1, 14, 0, "Y");
    EXPECT_EQ(CharAt(1, 6), 'Y');
    EXPECT_EQ(AttrAt(1, 6), 0x1E);
}

struct CodeCase {
    const char* text;
    const char* ansi;  // what follows the leading colour sequence
    const char* plain; // what a plain caller gets
};

TEST_F(OutputTest, EmbeddedColourCodesBecomeSequencesOrNothing) {
    const std::string sgr1E = E("[0;1;33;44m"), sgr9E = E("[1;5;33;44m"), sgr07 = E("[0;0;37;40m");
    const struct {
        std::string text, ansi, plain;
    } cases[] = {
        {"A\x0B[1EB", "A" + sgr1E + "B", "AB"},
        {"\x0B[9E!", sgr9E + "!", "!"},
        {"\x0B[1Ex\x0B[07y", sgr1E + "x" + sgr07 + "y", "xy"},
        {"lower\x0B[1e", "lower" + sgr1E, "lower"},
        // A code cut off by the end of the text, or with other characters
        // than hexadecimal digits, is removed and sets no colour.
        {"cut\x0B[1", "cut", "cut"},
        {"cut\x0B[", "cut", "cut"},
        {"bad\x0B[XYz", "badz", "badz"},
        // Removing a code can join a Ctrl-K before it with a "[" after it.
        {"\x0B\x0B[12[34.", "\x0B" + E("[0;0;32;44m") + "[34.", "."},
    };
    for (const auto& c : cases) {
        Remote(true);
        Fake.sent.clear();
        kit::WriteColor(0, 7, 0, c.text);
        EXPECT_EQ(Fake.sent, sgr07 + c.ansi) << c.ansi;
        Remote(false);
        Fake.sent.clear();
        kit::WriteColor(0, 7, 0, c.text);
        EXPECT_EQ(Fake.sent, c.plain);
    }
}

TEST_F(OutputTest, ColorCodeOfPlainCallerIsEmpty) {
    Remote(false);
    EXPECT_EQ(kit::ColorCode("1E"), "");
    Remote(true);
    EXPECT_EQ(kit::ColorCode("1E"), E("[0;1;33;44m"));
    EXPECT_EQ(kit::ColorCode("F0"), E("[0;5;30;47m"));
}

TEST_F(OutputTest, LocalModeSendsNothingButShowsTextAndColours) {
    TerminalState.GraphicsMode = 1; // the sysop's console speaks ANSI
    kit::WriteLnColor(1, 14, 0, "Local");
    kit::ClearScreen();
    kit::WriteColor(0, 12, 0, "Red");
    kit::SendCrLf();
    kit::CursorTo(3, 4);
    kit::WriteColor(0, 10, 0, "G");
    EXPECT_TRUE(Fake.calls.empty());
    EXPECT_EQ(ScreenText(1, 1, 3), "Red");
    EXPECT_EQ(AttrAt(1, 1), 0x0C);
    EXPECT_EQ(CharAt(4, 3), 'G');
    EXPECT_EQ(AttrAt(4, 3), 0x0A);
}

TEST_F(OutputTest, CursorToInsideTheScreenOnly) {
    Remote(true);
    const struct {
        uint8_t row, column;
        bool sends;
    } cases[] = {{1, 1, true}, {25, 80, true}, {26, 1, false}, {1, 81, false}};
    for (const auto& c : cases) {
        Fake.sent.clear();
        kit::CursorTo(c.row, c.column);
        std::string position =
            E("[") + std::to_string(c.row) + ";" + std::to_string(c.column) + "H";
        EXPECT_EQ(Fake.sent, c.sends ? E("[0;1;37;40m") + position : "") << int(c.row);
    }
    Remote(false);
    Fake.sent.clear();
    kit::CursorTo(5, 5);
    EXPECT_EQ(Fake.sent, "");
}

TEST_F(OutputTest, CursorToMovesTheLocalCursor) {
    Remote(true);
    kit::CursorTo(10, 20);
    EXPECT_EQ(pc::WhereY(), 10);
    EXPECT_EQ(pc::WhereX(), 20);
}

TEST_F(OutputTest, ClearScreenForEachKindOfCaller) {
    Remote(true);
    kit::ClearScreen();
    EXPECT_EQ(Fake.sent, E("[0;1;37;40m") + E("[2J"));
    EXPECT_EQ(TerminalState.CurForeground, 15);

    Remote(false);
    Fake.sent.clear();
    pc::ConWrite("x");
    kit::ClearScreen();
    EXPECT_EQ(Fake.sent, "\x0C");
    EXPECT_EQ(CharAt(1, 1), ' ');
}

TEST_F(OutputTest, ClearScreenWithStatusLineKeepsRows24And25AndSendsFormFeed) {
    Remote(true);
    TerminalState.StatusLineOn = true;
    pc::GotoXY(1, 24);
    pc::ConWrite("status row 24");
    pc::GotoXY(1, 25);
    pc::ConWrite("status row 25");
    pc::GotoXY(1, 23);
    pc::ConWrite("row 23");
    kit::ClearScreen();
    EXPECT_EQ(Fake.sent, "\x0C");
    EXPECT_EQ(TrimmedRow(23), "");
    EXPECT_EQ(TrimmedRow(24), "status row 24");
    EXPECT_EQ(TrimmedRow(25), "status row 25");
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_EQ(pc::WhereY(), 1);
}

TEST_F(OutputTest, SequenceSplitAcrossTwoSendsIsShownAsText) {
    Remote(true);
    pc::GotoXY(1, 1);
    kit::SendString(E("[1;"));
    kit::SendString("31mX");
    EXPECT_EQ(Fake.sent, E("[1;31mX"));
    EXPECT_EQ(ScreenText(1, 1, 5), "31mX ");
    EXPECT_EQ(AttrAt(4, 1), 0x07);

    pc::GotoXY(1, 2);
    kit::SendString(E("[0;1;31mY"));
    EXPECT_EQ(CharAt(1, 2), 'Y');
    EXPECT_EQ(AttrAt(1, 2), 0x0C);
}

TEST_F(OutputTest, LineEndOnRow23WithStatusLineScrollsTheUpperRows) {
    Remote(true);
    TerminalState.StatusLineOn = true;
    pc::GotoXY(1, 1);
    pc::ConWrite("first");
    pc::GotoXY(1, 2);
    pc::ConWrite("second");
    pc::GotoXY(1, 23);
    kit::WriteLnColor(0, 7, 0, "last"); // the tick draws the (empty) status rows
    EXPECT_EQ(pc::WhereY(), 23);
    EXPECT_EQ(TrimmedRow(1), "second");
    EXPECT_EQ(TrimmedRow(22), "last");
    EXPECT_EQ(TrimmedRow(23), "");
    EXPECT_EQ(TrimmedRow(24), "");
    EXPECT_EQ(AttrAt(1, 24), 0x70);
    EXPECT_EQ(AttrAt(1, 23) & 0x70, 0); // the new row has a black background
}

TEST_F(OutputTest, StringsGoOutWithBlockWritesUntilAllIsTaken) {
    Remote(true);
    Fake.blockLimit = 3;
    kit::SendString("0123456789");
    EXPECT_EQ(Fake.sent, "0123456789");
    EXPECT_EQ(Fake.Count(0x19), 4);
    EXPECT_EQ(Fake.Count(0x0B), 0);
}

TEST_F(OutputTest, DriverTakingNothingGivesTheProcessorAwayAndCarrierLossEndsIt) {
    Remote(true);
    SettleClock();
    Fake.blockLimit = 0;
    int blocks = 0;
    Fake.onBlock = [&] {
        if (++blocks == 50) Fake.carrier = false;
    };
    int64_t before = clock.MonotonicMs();
    EXPECT_EQ(RunKit([] { kit::SendString("stuck"); }), pc::ExitCarrierLost);
    EXPECT_TRUE(TerminalState.LocalMode);
    EXPECT_GT(clock.MonotonicMs(), before); // waited on the clock, not in a spin
}

TEST_F(OutputTest, LocalWriteNeverReachesTheCallerButSendsTheColour) {
    Remote(true);
    pc::GotoXY(1, 3);
    kit::WriteLocalLn(0, 15, 0, "sysop only");
    EXPECT_EQ(Fake.sent, E("[0;1;37;40m"));
    EXPECT_EQ(TrimmedRow(3), "sysop only");
    EXPECT_EQ(pc::WhereY(), 4);
    TerminalState.CurForeground = 2;
    kit::WriteLocal(0, 12, 0, "x");
    EXPECT_EQ(TerminalState.CurForeground, 2);
}

TEST_F(OutputTest, SnoopOffKeepsTheLocalScreenUntouched) {
    Remote(true);
    TerminalState.LocalDisplay = false;
    kit::WriteLnColor(0, 7, 0, "hidden");
    EXPECT_EQ(TrimmedRow(1), "");
    EXPECT_NE(Fake.sent.find("hidden"), std::string::npos);
}

// Characters written each in its colour at once, against the same
// characters as colour writes of their own: the same bytes to the caller,
// the same cells and cursor on the local screen, the same current colour,
// for every kind of caller, with the local screen off, in a local call, and
// for a text that runs past the end of a row and holds an ESC and a Ctrl-K.
TEST_F(OutputTest, CharactersInTheirOwnColoursAtOnceAreColourWritesOfTheirOwn) {
    const std::string text = std::string("ab\x1B[2Jc\x0B[1E") + std::string(20, 'z');
    std::string colors;
    for (size_t i = 0; i < text.size(); ++i) colors += static_cast<char>(1 + (i / 3) % 15);
    struct Side {
        std::string sent, screen;
        int x = 0, y = 0;
        uint8_t fg = 0;
    };
    const auto draw = [&](bool atOnce) {
        pc::TextColor(7);
        pc::TextBackground(0);
        pc::ClrScr();
        pc::GotoXY(70, 4);
        Fake.sent.clear();
        if (atOnce)
            kit::WriteEachColored(text, colors);
        else
            for (size_t i = 0; i < text.size(); ++i)
                kit::WriteColor(0, static_cast<uint8_t>(colors[i]), 0, text.substr(i, 1));
        Side side{Fake.sent, {}, pc::WhereX(), pc::WhereY(), TerminalState.CurForeground};
        for (int row = 4; row <= 5; ++row)
            for (int column = 1; column <= 80; ++column) {
                side.screen += CharAt(column, row);
                side.screen += static_cast<char>(AttrAt(column, row));
            }
        return side;
    };
    const struct {
        const char* what;
        bool local, ansi, display;
    } cases[] = {
        {"ANSI caller", false, true, true},
        {"plain caller", false, false, true},
        {"local screen off", false, true, false},
        {"local call", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Remote(c.ansi);
        TerminalState.LocalMode = c.local;
        TerminalState.LocalDisplay = c.display;
        const Side each = draw(false);
        const Side atOnce = draw(true);
        EXPECT_EQ(atOnce.sent, each.sent);
        EXPECT_EQ(atOnce.screen, each.screen);
        EXPECT_EQ(atOnce.x, each.x);
        EXPECT_EQ(atOnce.y, each.y);
        EXPECT_EQ(atOnce.fg, each.fg);
    }
    // One supervision tick and one block write for the whole text.
    Remote(true);
    TerminalState.LocalDisplay = true;
    Fake = termtest::FakeFossilState{};
    kit::WriteEachColored(text, colors);
    EXPECT_EQ(Fake.Count(0x19), 1);
    EXPECT_EQ(Fake.Count(0x03), 1);
}

} // namespace
