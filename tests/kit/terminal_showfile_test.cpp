// File display: the file chosen and opened, and what the caller gets for
// every control, caller and system code.
#include "fixtures.h"
#include "kit/terminal/showfile.h"
#include "terminal_fakes.h"

#include <gtest/gtest.h>

namespace {

using namespace termtest;
using kit::DoorState;
using kit::TerminalState;

class ShowFileTest : public TerminalTest {
  protected:
    kittest::TempDir dir;
    kit::ExitInfoRecord rec;

    void SetUp() override {
        TerminalTest::SetUp();
        DoorState.UserName = "JOHN SMITH";
        DoorState.UserFirstName = "jOHN";
        DoorState.UserLocation = "SPRINGFIELD";
        DoorState.BaudText = "38400 BAUD";
        DoorState.FlagText[0] = "X-------";
        DoorState.FlagText[1] = "-X------";
        DoorState.FlagText[2] = "--X-----";
        DoorState.FlagText[3] = "---X----";
        rec.SystemCalls = 123456;
        rec.DataPhone = "555-1234";
        rec.VoicePhone = "555-9876";
        rec.LastDate = "12-01-26";
        rec.LastTime = "18:30";
        rec.Credit = -5;
        rec.MsgsPosted = 12;
        rec.Security = 100;
        rec.LastRead = 345;
        rec.NoCalls = 77;
        rec.Uploads = 3;
        rec.UploadsK = 120;
        rec.Downloads = 9;
        rec.DownloadsK = 4500;
        rec.Elapsed = 17;
        rec.ScreenLength = 300;
        rec.Handle = "Johnny";
        rec.FirstDate = "01-02-90";
        rec.BirthDate = "03-04-70";
        rec.SubDate = "05-06-27";
        rec.Address1 = "1 Main Street";
        rec.Address2 = "Suite 2";
        rec.Address3 = "Springfield";
        rec.DateFormat = 1;
        rec.Attribute = 0x84; // bits 2 and 7
        rec.Attribute2 = 0x01;
        rec.NumberPages = 4;
        kittest::WriteExitInfo(dir.Path(), rec);
    }

    // Shows a file holding text and returns what the caller got.
    std::string Show(std::string_view text, bool ansi = true) {
        kittest::WriteBytes(dir.File("test.asc"), text);
        Remote(ansi);
        Fake.sent.clear();
        EXPECT_EQ(RunKit([] { kit::ShowFile("TEST", ""); }), pc::ExitNormal);
        return Fake.sent;
    }
};

TEST_F(ShowFileTest, AnsiOrAsciiFormChosenForTheCaller) {
    const struct {
        bool ansi, ansExists;
        const char* name;
        const char* shown;
    } cases[] = {
        {true, true, "HELP", "ans"},     {true, false, "HELP", "asc"}, {false, true, "HELP", "asc"},
        {true, true, "help.txt", "txt"}, {false, true, "Help", "asc"},
    };
    for (const auto& c : cases) {
        kittest::WriteBytes(dir.File("help.asc"), "asc");
        kittest::WriteBytes(dir.File("help.txt"), "txt");
        if (c.ansExists)
            kittest::WriteBytes(dir.File("help.ans"), "ans");
        else
            std::remove(dir.File("help.ans").c_str());
        Remote(c.ansi);
        Fake.sent.clear();
        kit::ShowFile(c.name, "");
        EXPECT_EQ(Fake.sent, std::string(c.shown) + "\r\n") << c.name << c.ansi << c.ansExists;
    }
}

TEST_F(ShowFileTest, DirectoryAndNameAreOpenedInUpperCase) {
    kittest::TempDir art(false);
    kittest::WriteBytes(art.File("menu.ans"), "menu");
    std::string directory = art.DosPath();
    directory.pop_back(); // the backslash is added
    Remote(true);
    kit::ShowFile("menu", directory);
    EXPECT_EQ(Fake.sent, "menu\r\n");
}

TEST_F(ShowFileTest, MissingFileShowsTheErrorLineAndReturns) {
    Remote(true);
    EXPECT_EQ(RunKit([] { kit::ShowFile("nothere", ""); }), pc::ExitNormal);
    EXPECT_EQ(Fake.sent, E("[0;0;34;40m") + "ShowFile Error: missing file: " + E("[0;0;35;40m") +
                             "NOTHERE.ASC" + E("[0;0;30;40m") + "\r\n" + E("[0;0;35;40m"));
    Remote(false);
    Fake.sent.clear();
    kit::ShowFile("nothere.ans", "");
    EXPECT_EQ(Fake.sent, "ShowFile Error: missing file: NOTHERE.ANS\r\n");
}

TEST_F(ShowFileTest, MissingExitInfoEndsWithCode5) {
    std::remove(dir.File("exitinfo.bbs").c_str());
    std::remove(dir.File("EXITINFO.BBS").c_str());
    kittest::WriteBytes(dir.File("test.asc"), "x");
    Remote(true);
    EXPECT_EQ(RunKit([] { kit::ShowFile("TEST", ""); }), pc::ExitNoExitInfo);
    EXPECT_EQ(Fake.sent, "");
}

TEST_F(ShowFileTest, ShortExitInfoIsARunTimeError) {
    kittest::WriteExitInfoPrefix(dir.Path(), rec, 100);
    kittest::WriteBytes(dir.File("test.asc"), "x");
    EXPECT_EQ(RunKit([] { kit::ShowFile("TEST", ""); }), 100);
}

TEST_F(ShowFileTest, ExitInfoIsReadAfreshForEveryFile) {
    EXPECT_EQ(Show("\x06O"), "100\r\n");
    rec.Security = 250;
    kittest::WriteExitInfo(dir.Path(), rec);
    EXPECT_EQ(Show("\x06O"), "250\r\n");
    EXPECT_EQ(DoorState.ExitInfo.Security, 250);
}

struct CodeCase {
    char letter;
    const char* shown;
};

TEST_F(ShowFileTest, CallerCodes) {
    const CodeCase cases[] = {
        {'A', "John Smith"}, {'B', "Springfield"},
        {'C', "Hidden"},     {'D', "555-1234"},
        {'E', "555-9876"},   {'F', "12-01-26"},
        {'G', "18:30"},      {'H', "X-------"},
        {'I', "-X------"},   {'J', "--X-----"},
        {'K', "---X----"},   {'L', "-5"},
        {'M', "12"},         {'N', "345"},
        {'O', "100"},        {'P', "77"},
        {'Q', "3"},          {'R', "120"},
        {'S', "9"},          {'T', "4500"},
        {'U', "17"},         {'V', "300"},
        {'W', "John"},       {'X', "YES"},
        {'Y', "YES"},        {'Z', "NO"},
        {'0', "NO"},         {'1', "YES"},
        {'2', "YES"},        {'3', "Johnny"},
        {'4', "01-02-90"},   {'5', "03-04-70"},
        {'6', "05-06-27"},   {'$', "1 Main Street"},
        {'%', "Suite 2"},    {'&', "Springfield"},
        {'<', "MM-DD-YY "},  {'a', "N/A"},
        {'9', "N/A"},
    };
    for (const CodeCase& c : cases) {
        EXPECT_EQ(Show(std::string("[\x06") + c.letter + "]"), std::string("[") + c.shown + "]\r\n")
            << c.letter;
    }
    EXPECT_EQ(Show("\x06X", false), "NO\r\n");
}

TEST_F(ShowFileTest, DateFormatTexts) {
    const char* texts[] = {"DD-MM-YY ", "MM-DD-YY ", "YY-MM-DD ", "DD-Mmm-YY", "", ""};
    for (uint8_t format = 0; format < 6; ++format) {
        rec.DateFormat = format == 5 ? 255 : format;
        kittest::WriteExitInfo(dir.Path(), rec);
        EXPECT_EQ(Show("\x06<"), std::string(texts[format]) + "\r\n") << int(format);
    }
}

TEST_F(ShowFileTest, SystemCodes) {
    SettleClock();
    TerminalState.TimeLeft = 42;
    const CodeCase cases[] = {
        {'A', "123456"}, {'F', "4"},   {'I', "12:00:30"}, {'J', "12-23-26"}, {'L', "0"},
        {'N', "0"},      {'P', "0"},   {'M', "17"},       {'U', "17"},       {'O', "42"},
        {'R', "38400"},  {'S', "9"},   {'T', "4500"},     {'V', "300"},      {'W', "jOHN"},
        {'X', "YES"},    {'Y', "YES"}, {'Z', "NO"},       {'0', "NO"},       {'1', "YES"},
        {'2', "YES"},    {'B', "N/A"}, {'C', "N/A"},      {'D', "N/A"},      {'E', "N/A"},
        {'G', "N/A"},    {'H', "N/A"}, {'K', "N/A"},      {'Q', "N/A"},      {'*', "N/A"},
    };
    for (const CodeCase& c : cases) {
        EXPECT_EQ(Show(std::string("[\x0B") + c.letter + "]"), std::string("[") + c.shown + "]\r\n")
            << c.letter;
    }
    DoorState.BaudText = "38400";
    EXPECT_EQ(Show("\x0BR."), ".\r\n");
}

TEST_F(ShowFileTest, ColourCodesSetTheCurrentColour) {
    EXPECT_EQ(Show("\x0B[1Ex"), E("[0;1;33;44m") + "x\r\n");
    EXPECT_EQ(TerminalState.CurBackground, 1);
    EXPECT_EQ(TerminalState.CurForeground, 14);
    EXPECT_EQ(TerminalState.CurBlink, 0);
    EXPECT_EQ(Show("\x0B[9Ex"), E("[1;5;33;44m") + "x\r\n");
    EXPECT_EQ(TerminalState.CurBlink, 1);
    // A plain caller gets no sequence; the local screen still has the colour.
    pc::GotoXY(1, 10);
    EXPECT_EQ(Show("\x0B[1Ey", false), "y\r\n");
    EXPECT_EQ(CharAt(1, 10), 'y');
    EXPECT_EQ(AttrAt(1, 10), 0x1E);
}

TEST_F(ShowFileTest, PromptCodes) {
    EXPECT_EQ(Show("\x0B]496!"), "on node!\r\n");
    EXPECT_EQ(Show("\x0B]497 x"), "***MESSAGE*** from x\r\n");
    EXPECT_EQ(Show("\x0B]258"), "Press (RETURN) to continue:\r\n");
    EXPECT_EQ(Show("\x0B]123!"), "123!\r\n");
}

TEST_F(ShowFileTest, CodesCutOffAtTheEndOfALine) {
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"ab\x06", "ab\r\n"},      {"ab\x0B", "ab\r\n"},  {"ab\x0B[", "ab\r\n"},
        {"ab\x0B[1", "ab\r\n"},    {"ab\x0B]", "ab\r\n"}, {"ab\x0B]49", "ab49\r\n"},
        {"ab\x0B[ZZc", "abc\r\n"}, {"ab\x02", "ab\r\n"},  {"ab\x1B[12;", "ab\x1B[12;\r\n"},
        {"ab\x1B", "ab\x1B\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Show(c.line), c.shown) << c.line;
    EXPECT_EQ(TerminalState.CurForeground, 15); // no colour came from them
}

TEST_F(ShowFileTest, ControlCharactersThatShowNothing) {
    EXPECT_EQ(Show("a\x02\x03\x04\x05z"), "az\r\n");
    EXPECT_EQ(Show("a\x07\x08z"), "a\x07\x08z\r\n"); // every other character unchanged
}

TEST_F(ShowFileTest, AnsiSequencesGoOutWholeAlsoToPlainCallers) {
    EXPECT_EQ(Show("\x1B[2J\x1B[1;31mRed", false), "\x1B[2J\x1B[1;31mRed\r\n");
    EXPECT_EQ(kit::AnsiSequence("\x1B[10;20Hrest"), "\x1B[10;20H");
    EXPECT_EQ(kit::AnsiSequence("\x1B[12;"), "");
    pc::GotoXY(1, 1);
    Show("\x1B[5;7HX");
    EXPECT_EQ(CharAt(7, 5), 'X');
}

TEST_F(ShowFileTest, LinesEmptyLongAndLast) {
    std::string longLine(300, 'x');
    EXPECT_EQ(Show("one\r\n\r\ntwo\n" + longLine + "\r\nend"),
              "one\r\n\r\ntwo\r\n" + std::string(255, 'x') + "\r\nend\r\n");
    // A DOS end-of-file mark ends the text (art files carry a record after it).
    EXPECT_EQ(Show("art\r\n\x1ASAUCE00"), "art\r\n");
}

TEST_F(ShowFileTest, ClearAndWaitCodes) {
    const int64_t start = clock.MonotonicMs();
    EXPECT_EQ(Show("a\x17z"), "az\r\n");
    EXPECT_EQ(clock.MonotonicMs() - start, 2000); // a plain Ctrl-W waits twice
    EXPECT_EQ(Show("\x0Cz"), E("[0;1;37;40m") + E("[2J") + "z\r\n");
}

TEST_F(ShowFileTest, CtrlAWaitsForEnter) {
    Fake.input = {'x', ' ', '\r', 'q'};
    EXPECT_EQ(Show("a\x01z"), "az\r\n");
    EXPECT_EQ(Fake.input.size(), 1u);
}

// The caller's bytes are gathered before they are sent: whatever the
// door sends or waits for on its own comes after what the file showed
// before it.
TEST_F(ShowFileTest, WhatComesBeforeAPauseOrAClearIsSentFirst) {
    struct Case {
        const char* file;
        std::string caller;
    } const cases[] = {
        {"ab\x0Cz", "ab" + E("[0;1;37;40m") + E("[2J") + "z\r\n"},
        {"ab\x0B[1Ez", "ab" + E("[0;1;33;44m") + "z\r\n"},
        {"ab\r\n\r\n"
         "\x1B[31mz",
         "ab\r\n\r\n" + E("[31m") + "z\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Show(c.file), c.caller);
    }

    // Ctrl-A: the caller has the line so far when the door starts to wait.
    std::string beforeWait;
    bool waiting = false;
    Fake.onCall = [&] {
        if (!waiting && pc::Hi(Fake.calls.back().ax) == 0x02) {
            waiting = true;
            beforeWait = Fake.sent;
        }
    };
    Fake.input = {'\r'};
    EXPECT_EQ(Show("line one\r\n\x1B[1mab\x01z"), "line one\r\n" + E("[1m") + "abz\r\n");
    EXPECT_EQ(beforeWait, "line one\r\n" + E("[1m") + "ab");
    Fake.onCall = nullptr;
}

TEST_F(ShowFileTest, StatusLineIsRedrawnAndKeptClear) {
    TerminalState.StatusLineOn = true;
    std::string lines;
    for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
    pc::GotoXY(1, 1);
    Show(lines);
    EXPECT_EQ(AttrAt(1, 24), 0x70);
    EXPECT_EQ(AttrAt(80, 25), 0x70);
    EXPECT_EQ(TrimmedRow(22), "line 30");
    EXPECT_EQ(pc::WhereY(), 23);
}

} // namespace
