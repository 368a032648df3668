// The local text console: writing at the cursor, control characters,
// windows and scrolling, key reads.
#include "platform/display/textcon.h"
#include "platform/pc/bios.h"
#include "screen_helpers.h"

#include <gtest/gtest.h>

using namespace testscreen;

namespace {

class TextConsoleTest : public testing::Test {
  protected:
    void SetUp() override {
        pc::InstallPcServices();
        pc::InitTextConsole();
    }
};

TEST_F(TextConsoleTest, ControlCharactersMoveTheCursor) {
    pc::ConWrite("abc\rX\ny\bZ");
    EXPECT_EQ(Text(1, 1, 3), "Xbc");
    EXPECT_EQ(Text(1, 2, 3), " Z ");
    EXPECT_EQ(pc::WhereX(), 3);
    EXPECT_EQ(pc::WhereY(), 2);
}

TEST_F(TextConsoleTest, WritingUsesTheTextAttribute) {
    pc::TextColor(14);
    pc::TextBackground(1);
    pc::ConWrite("A");
    pc::TextColor(4 | pc::Blink);
    pc::ConWrite("B");
    EXPECT_EQ(Attr(1, 1), 0x1E);
    EXPECT_EQ(Attr(2, 1), 0x94);
}

TEST_F(TextConsoleTest, TheWindowScrollsInsideItselfOnly) {
    for (int row = 1; row <= 25; ++row) pc::ConWrite(std::string(1, char('A' + row - 1)));
    // The screen ends with the cursor on the last row; 'A' scrolled off.
    pc::ClrScr();
    pc::ConWrite("top");
    pc::Window(1, 2, 80, 4);
    pc::ConWrite("1\r\n2\r\n3\r\n4");
    EXPECT_EQ(Text(1, 1, 3), "top"); // outside the window: untouched
    EXPECT_EQ(Char(1, 2), '2');
    EXPECT_EQ(Char(1, 3), '3');
    EXPECT_EQ(Char(1, 4), '4');
    EXPECT_EQ(Char(1, 5), ' ');
    EXPECT_EQ(pc::WhereY(), 3);
}

TEST_F(TextConsoleTest, TheLastColumnWrapsToTheNextLine) {
    pc::GotoXY(79, 1);
    pc::ConWrite("xyz");
    EXPECT_EQ(Text(79, 1, 2), "xy");
    EXPECT_EQ(Char(1, 2), 'z');
}

TEST_F(TextConsoleTest, ANarrowWindowWrapsAtItsOwnRightEdge) {
    pc::Window(11, 3, 20, 6);
    pc::TextColor(12);
    pc::ConWrite("0123456789abc\x07"
                 "d");
    EXPECT_EQ(Text(11, 3, 10), "0123456789");
    EXPECT_EQ(Char(21, 3), ' ');
    EXPECT_EQ(Text(11, 4, 5), "abcd ");
    EXPECT_EQ(Attr(20, 3), 0x0C);
    EXPECT_EQ(pc::WhereX(), 5);
    EXPECT_EQ(pc::WhereY(), 2);
}

TEST_F(TextConsoleTest, ClrEolClearsFromTheCursorWithTheAttribute) {
    pc::ConWrite("hello world");
    pc::GotoXY(6, 1);
    pc::TextBackground(4);
    pc::ClrEol();
    EXPECT_EQ(Text(1, 1, 11), "hello      ");
    EXPECT_EQ(Attr(80, 1), 0x47);
    EXPECT_EQ(Attr(5, 1), 0x07);
}

TEST_F(TextConsoleTest, ExtendedKeysReadAsZeroThenTheScanCode) {
    pc::PushBiosKey(0x3B00); // F1
    pc::PushBiosKey(0x1E61); // a
    EXPECT_TRUE(pc::KeyPressed());
    EXPECT_EQ(pc::ReadKey(), 0);
    EXPECT_TRUE(pc::KeyPressed());
    EXPECT_EQ(pc::ReadKey(), 0x3B);
    EXPECT_EQ(pc::ReadKey(), 'a');
    EXPECT_FALSE(pc::KeyPressed());
}

TEST_F(TextConsoleTest, OutOfWindowPositionsAreIgnored) {
    pc::GotoXY(10, 5);
    pc::GotoXY(81, 1);
    pc::GotoXY(1, 26);
    pc::GotoXY(0, 0);
    EXPECT_EQ(pc::WhereX(), 10);
    EXPECT_EQ(pc::WhereY(), 5);
}

} // namespace
