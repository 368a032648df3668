#include "liner/exitreport.h"
#include "liner/macros.h"
#include "records/textfit.h"

#include <gtest/gtest.h>

namespace {

using liner::CountCodes;
using liner::PadName;
using liner::PadVisible;

const std::string Code = "\x0B[1E"; // an embedded colour code
std::string Dots(size_t n) {
    return std::string(n, '\xFA');
}

struct FitCase {
    std::string text;
    int width;
    std::string padName, padVisible;
};

TEST(TextFit, PadNameAndPadVisibleFitTheVisibleWidth) {
    const FitCase cases[] = {
        {"", 16, Dots(16), std::string(16, ' ')},
        {"Bob", 16, "Bob" + Dots(13), "Bob" + std::string(13, ' ')},
        {"Bob", 0, "", ""},
        {"Bob", 2, "Bo", "Bo"},
        // Dots run out after 46; blanks follow while the text is short.
        {"Bob", 60, "Bob" + Dots(46) + std::string(11, ' '), "Bob" + std::string(57, ' ')},
        // Each embedded code gets four more characters of room.
        {Code + "Bob", 6, Code + "Bob" + Dots(3), Code + "Bob" + std::string(3, ' ')},
        {Code + "A" + Code + "B", 3, Code + "A" + Code + "B" + Dots(1),
         Code + "A" + Code + "B" + " "},
        // A long text (70 or more with its dots) gets no blanks.
        {std::string(30, 'x'), 80, std::string(30, 'x') + Dots(46),
         std::string(30, 'x') + std::string(50, ' ')},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.width));
        EXPECT_EQ(PadName(c.text, c.width), c.padName);
        EXPECT_EQ(PadVisible(c.text, c.width), c.padVisible);
    }
}

TEST(TextFit, PlaceholdersComeFromDottedStrings) {
    EXPECT_EQ(PadVisible(Dots(40), 16), Dots(16));
    EXPECT_EQ(PadVisible(Dots(40), 45), Dots(40) + std::string(5, ' '));
    EXPECT_EQ(PadVisible(Dots(64), 58), Dots(58));
}

TEST(TextFit, CountCodesRemovesOneOccurrenceAtATime) {
    EXPECT_EQ(CountCodes("", "\x0B["), 0);
    EXPECT_EQ(CountCodes("abc", "\x0B["), 0);
    EXPECT_EQ(CountCodes(Code + "a" + Code, "\x0B["), 2);
    // Removing one occurrence can make another.
    EXPECT_EQ(CountCodes("\x0B\x0B[[", "\x0B["), 2);
    EXPECT_EQ(CountCodes("aaa", ""), 0);
}

// What the door's output leaves of a text on the screen, whatever the
// caller: codes with any two characters, one cut off, one that a removed
// code makes.
TEST(TextFit, WithoutColorCodesLeavesWhatTheScreenShows) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Quit", "Quit"}, {"\x0B[1EQuit\x0B[07", "Quit"}, {"a\x0B[zzb", "ab"},
        {"a\x0B[1", "a"}, {"a\x0B\x0B[12[34b", "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(liner::WithoutColorCodes(c.text), c.shown) << c.shown;
}

TEST(TextRoutines, UpperAsciiChangesOnlyAToZ) {
    EXPECT_EQ(liner::UpperAscii("abz AZ @name@ \x81\xA4"), "ABZ AZ @NAME@ \x81\xA4");
}

struct ErrorCase {
    int code;
    std::string text;
};

TEST(ExitTexts, ErrorTextHasTheClassPrefixAndMessage) {
    const ErrorCase cases[] = {
        {2, "DOS ERROR : File not found"},
        {17, "DOS ERROR : Can't rename across drives"},
        {18, "DOS ERROR : 18"},
        {100, "I/O ERROR : Disk read error, read past eof on Typed File"},
        {106, "I/O ERROR : Bad numeric format"},
        {149, "I/O ERROR : 149"},
        {150, "CRITICAL ERROR : Disk is write-protected"},
        {162, "CRITICAL ERROR : Hardware failure"},
        {200, "FATAL ERROR : Division by zero"},
        {203, "FATAL ERROR : Heap overflow (Not enough memory to run)"},
        {249, "FATAL ERROR : 249"},
        {250, "UNKNOWN ERROR : 250"},
        {0, "UNKNOWN ERROR : 0"},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(liner::ErrorText(c.code), c.text) << c.code;
}

TEST(ExitTexts, TerminationTextNamesTheKitsCodes) {
    const ErrorCase cases[] = {
        {1, "Carrier Lost"},
        {2, "Time Limit Exceeded"},
        {3, "User Inactivity Timeout"},
        {4, "Cannot Find Dorinfo1.Def"},
        {5, "Cannot Find ExitInfo.Bbs"},
        {6, "Directory Change/Read Error"},
        {7, "CTS Timeout"},
        {8, "8"},
        {0, "0"},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(liner::TerminationText(c.code), c.text) << c.code;
}

TEST(ExitTexts, HexWordIsFourUpperCaseDigits) {
    EXPECT_EQ(liner::HexWord(0), "0000");
    EXPECT_EQ(liner::HexWord(0x0A3F), "0A3F");
    EXPECT_EQ(liner::HexWord(0xFFFF), "FFFF");
}

} // namespace
