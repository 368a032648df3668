// The console texts: the closing lines and their encoding for the terminal
// (the no-display message is checked on the real program's output, by
// vexad_e2e_no_display).
#include "vexad/closing.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace vexad;

TEST(VexadClosing, ThreeLinesEachWithSquareAndBlankThenAnExtraLf) {
    const std::string text = ClosingLines();
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.back(), '\n');
    const std::string body = text.substr(0, text.size() - 1);
    size_t at = 0;
    int lines = 0;
    while (at < body.size()) {
        const size_t end = body.find("\n\r", at);
        ASSERT_NE(end, std::string::npos) << "each line ends with LF CR";
        const std::string line = body.substr(at, end - at);
        EXPECT_EQ(line.substr(0, 2), "\xFE ") << line;
        EXPECT_GT(line.size(), 10u);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
        at = end + 2;
        ++lines;
    }
    EXPECT_EQ(lines, 3);
    EXPECT_NE(text.find("vexline"), std::string::npos);
}

namespace {
struct LocaleGuard {
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ~LocaleGuard() { std::setlocale(LC_CTYPE, saved.c_str()); }
};
} // namespace

TEST(VexadClosing, Utf8TerminalGetsTheBlackSquare) {
    LocaleGuard guard;
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(ToTerminal("\xFE x\n\r"), "\xE2\x96\xA0 x\n\r");
    EXPECT_EQ(ToTerminal("\xC4\xB3"), "\xE2\x94\x80\xE2\x94\x82");
    const std::string lines = ToTerminal(ClosingLines());
    EXPECT_EQ(lines.substr(0, 4), "\xE2\x96\xA0 ");
    EXPECT_EQ(lines.find('\xFE'), std::string::npos);
}

TEST(VexadClosing, AsciiTerminalGetsAStandIn) {
    LocaleGuard guard;
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    EXPECT_EQ(ToTerminal("\xFE x\n\r\n"), "* x\n\r\n");
    EXPECT_EQ(ToTerminal("Color EGA"), "Color EGA");
    EXPECT_EQ(ToTerminal("\xC4"), "?");
}
