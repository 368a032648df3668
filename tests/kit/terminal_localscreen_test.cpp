// The local ANSI interpreter and the kit's screen windows on the modelled
// video memory.
#include "kit/state/doorstate.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/localansi.h"
#include "kit/terminal/windows.h"
#include "platform/display/textcon.h"
#include "platform/pc/bios.h"
#include "platform/pc/pcmem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

uint8_t Char(int col, int row) {
    return pc::Mem(0xB800, uint16_t((row - 1) * 160 + (col - 1) * 2));
}
uint8_t Attr(int col, int row) {
    return pc::Mem(0xB800, uint16_t((row - 1) * 160 + (col - 1) * 2 + 1));
}

class LocalScreenTest : public testing::Test {
  protected:
    void SetUp() override {
        pc::InstallPcServices();
        pc::InitTextConsole();
        kit::LocalAnsiColors = kit::LocalAnsiState{};
        kit::DoorState.VideoSegment = 0xB800;
        kit::DoorState.VideoOffset = 0;
        kit::DoorState.SnowCheck = false;
    }
};

struct ColorCase {
    const char* seq;
    uint8_t attr; // console attribute after the sequence
};

TEST_F(LocalScreenTest, ColourSequencesSetTheConsoleAttribute) {
    const ColorCase cases[] = {
        {"[0;1;37;40m", 0x0F}, // bright white on black
        {"[37;1m", 0x0F},      // bold applied at the end
        {"[1;5;33;44m", 0x9E}, // blinking yellow on blue
        {"[0m", 0x07},         // reset
        {"[m", 0x07},          // no parameter reads as 0
        {"[31m", 0x04},        // red is PC colour 4
        {"[36;41m", 0x43},     // cyan on red
        {"[1m", 0x0F},         // after a reset: bold grey is white
    };
    for (const auto& c : cases) {
        kit::LocalAnsi("[0m");
        kit::LocalAnsi(c.seq);
        EXPECT_EQ(pc::TextConsole.TextAttr, c.attr) << c.seq;
    }
}

TEST_F(LocalScreenTest, BoldAndBlinkStayUntilAReset) {
    kit::LocalAnsi("[1;32m");
    kit::LocalAnsi("[34m");
    EXPECT_EQ(pc::TextConsole.TextAttr, 0x09); // still bright
    kit::LocalAnsi("[0;34m");
    EXPECT_EQ(pc::TextConsole.TextAttr, 0x01);
}

// The door's own colour goes to the local screen without a sequence read
// back: whatever state the sequences before left, LocalColor leaves what
// the colour's sequence would, for every colour the door may name.
TEST_F(LocalScreenTest, ADoorColourSetsWhatItsSequenceWould) {
    const char* before[] = {"[0m", "[1m", "[5m", "[1;5;31;46m", "[0;0;30;47m"};
    for (const char* prior : before)
        for (int blink = 0; blink <= 2; ++blink)
            for (int bg = 0; bg < 16; ++bg)
                for (int fg = 0; fg < 32; ++fg) {
                    const auto b = uint8_t(bg), f = uint8_t(fg), k = uint8_t(blink);
                    kit::LocalAnsi(prior);
                    kit::LocalAnsi(kit::SgrSequence(b, f, k).substr(1));
                    const kit::LocalAnsiState read = kit::LocalAnsiColors;
                    const uint8_t readAttr = pc::TextConsole.TextAttr;
                    kit::LocalAnsi(prior);
                    kit::LocalColor(b, f, k);
                    const kit::LocalAnsiState& set = kit::LocalAnsiColors;
                    SCOPED_TRACE(std::string(prior) + " " + std::to_string(bg) + "/" +
                                 std::to_string(fg) + "/" + std::to_string(blink));
                    EXPECT_EQ(pc::TextConsole.TextAttr, readAttr);
                    EXPECT_EQ(set.Foreground, read.Foreground);
                    EXPECT_EQ(set.Background, read.Background);
                    EXPECT_EQ(set.Bold, read.Bold);
                    EXPECT_EQ(set.Blink, read.Blink);
                }
}

struct MoveCase {
    const char* seq;
    int x, y; // expected position from (20, 10)
};

TEST_F(LocalScreenTest, CursorMovesStayOnTheScreen) {
    const MoveCase cases[] = {
        {"[H", 1, 1},     {"[10;20H", 20, 10}, {"[5H", 1, 5},    {"[0;0H", 20, 10},
        {"[3;7f", 7, 3},  {"[A", 20, 9},       {"[3A", 20, 7},   {"[10A", 20, 10},
        {"[B", 20, 11},   {"[15B", 20, 25},    {"[16B", 20, 10}, {"[C", 21, 10},
        {"[61C", 20, 10}, {"[60C", 80, 10},    {"[D", 19, 10},   {"[19D", 1, 10},
        {"[20D", 20, 10}, {"[100A", 20, 10},
    };
    for (const auto& c : cases) {
        pc::GotoXY(20, 10);
        kit::LocalAnsi(c.seq);
        EXPECT_EQ(pc::WhereX(), c.x) << c.seq;
        EXPECT_EQ(pc::WhereY(), c.y) << c.seq;
    }
}

TEST_F(LocalScreenTest, UpByFiveOnRowThreeStaysOnRowThree) {
    pc::GotoXY(4, 3);
    kit::LocalAnsi("[5A");
    EXPECT_EQ(pc::WhereY(), 3);
}

TEST_F(LocalScreenTest, SaveAndRestoreThePosition) {
    pc::GotoXY(12, 7);
    kit::LocalAnsi("[u"); // nothing saved yet: stays
    EXPECT_EQ(pc::WhereX(), 12);
    kit::LocalAnsi("[s");
    pc::ConWrite("some output\r\nmore");
    kit::LocalAnsi("[u");
    EXPECT_EQ(pc::WhereX(), 12);
    EXPECT_EQ(pc::WhereY(), 7);
}

TEST_F(LocalScreenTest, ClearsOfScreenAndLine) {
    for (const char* seq : {"[2J", "[J"}) {
        pc::GotoXY(5, 5);
        pc::ConWrite("x");
        kit::LocalAnsi(seq);
        EXPECT_EQ(Char(5, 5), ' ') << seq;
        EXPECT_EQ(pc::WhereX(), 1);
        EXPECT_EQ(pc::WhereY(), 1);
    }
    pc::ConWrite("keep this");
    pc::GotoXY(5, 1);
    kit::LocalAnsi("[K");
    EXPECT_EQ(Char(4, 1), 'p');
    EXPECT_EQ(Char(5, 1), ' ');
    EXPECT_EQ(Char(9, 1), ' ');
}

std::string RowText(int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s += char(Char(c, row));
    return s;
}

TEST_F(LocalScreenTest, DrawWindowOnTheBottomRowsMakesThemBlankBlackOnGrey) {
    kit::PutAttrText(1, 24, 0x1F, "status text");
    kit::DrawWindow(1, 24, 80, 25, 0, 7, 0);
    for (int row = 24; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            EXPECT_EQ(Char(col, row), ' ');
            EXPECT_EQ(Attr(col, row), 0x70);
        }
}

TEST_F(LocalScreenTest, ScrollUpMovesRowsAndBlanksTheLastKeepingItsAttributes) {
    for (int row = 1; row <= 23; ++row)
        kit::PutAttrText(1, uint8_t(row), uint8_t(row), std::string(80, char('A' + row)));
    kit::ScrollRegion(0, 1, 1, 80, 23);
    EXPECT_EQ(Char(1, 1), 'A' + 2);
    EXPECT_EQ(Attr(1, 1), 2);
    EXPECT_EQ(Char(80, 22), 'A' + 23);
    EXPECT_EQ(Char(1, 23), ' ');
    EXPECT_EQ(Attr(1, 23), 23); // the blanked row keeps its attributes
    EXPECT_EQ(Char(1, 24), ' ');
}

TEST_F(LocalScreenTest, ScrollInTheOtherDirections) {
    kit::PutChars(1, 1, "abc");
    kit::PutChars(1, 2, "def");
    kit::ScrollRegion(1, 1, 1, 3, 2); // down
    EXPECT_EQ(RowText(1, 1, 3), "   ");
    EXPECT_EQ(RowText(2, 1, 3), "abc");
    kit::ScrollRegion(3, 1, 2, 3, 2); // right
    EXPECT_EQ(RowText(2, 1, 3), " ab");
    kit::ScrollRegion(2, 1, 2, 3, 2); // left
    EXPECT_EQ(RowText(2, 1, 3), "ab ");
}

TEST_F(LocalScreenTest, FrameStyles) {
    kit::FrameBox(1, 1, 4, 3, 15, 1, 2);
    EXPECT_EQ(RowText(1, 1, 4), "\xC9\xCD\xCD\xBB");
    EXPECT_EQ(Char(1, 2), 0xBA);
    EXPECT_EQ(Char(4, 2), 0xBA);
    EXPECT_EQ(Char(2, 2), ' ');
    EXPECT_EQ(RowText(3, 1, 4), "\xC8\xCD\xCD\xBC");
    EXPECT_EQ(Attr(1, 1), 0x1F);
    kit::FrameBox(10, 1, 13, 3, 7, 0, 42);
    EXPECT_EQ(RowText(1, 10, 13), "****");
    EXPECT_EQ(RowText(2, 10, 13), "*  *");
}

TEST_F(LocalScreenTest, SnowCheckGivesTheSameScreen) {
    auto draw = [] {
        kit::DrawWindow(5, 5, 40, 12, 14, 1, 1);
        kit::PutAttrText(7, 6, 0x1E, "snow test");
        kit::ScrollRegion(0, 6, 6, 39, 11);
    };
    draw();
    std::vector<uint8_t> fast(pc::PcMem + 0xB8000, pc::PcMem + 0xB8000 + 4000);
    pc::InstallPcServices();
    kit::DoorState.SnowCheck = true;
    draw();
    std::vector<uint8_t> careful(pc::PcMem + 0xB8000, pc::PcMem + 0xB8000 + 4000);
    EXPECT_EQ(fast, careful);
}

TEST_F(LocalScreenTest, WindowsWriteToTheBufferTheKitChose) {
    kit::DoorState.VideoSegment = 0xA000; // a multitasker's buffer
    kit::PutAttrText(1, 1, 0x1F, "dv");
    EXPECT_EQ(pc::Mem(0xA000, 0), 'd');
    EXPECT_NE(Char(1, 1), 'd');
}

TEST_F(LocalScreenTest, EmptyTextWritesNothing) {
    kit::PutAttrText(1, 1, 0x4F, "");
    kit::PutChars(1, 1, "");
    EXPECT_EQ(Attr(1, 1), 0x07);
}

} // namespace
