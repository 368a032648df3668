// The BIOS stand-in: keyboard buffer, video state and services.
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/intr.h"
#include "platform/pc/pcmem.h"
#include "platform/pc/regs.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class BiosTest : public testing::Test {
  protected:
    void SetUp() override { pc::InstallPcServices(); }
};

TEST_F(BiosTest, KeyBufferHoldsFifteenKeysAndWrapsAroundItsSixteenSlots) {
    // Fill, drain part, fill again: the tail wraps from 3Ch to 1Eh.
    for (int round = 0; round < 3; ++round) {
        int pushed = 0;
        while (pc::PushBiosKey(uint16_t(0x1E00 + pushed))) ++pushed;
        EXPECT_EQ(pushed, 15);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(pc::PopBiosKey(), uint16_t(0x1E00 + i));
        for (int i = 10; i < 15; ++i) EXPECT_EQ(pc::PopBiosKey(), uint16_t(0x1E00 + i));
        EXPECT_FALSE(pc::BiosKeyWaiting());
    }
    uint16_t head = pc::MemW(pc::BiosSeg, pc::BdaKbdHead);
    EXPECT_GE(head, pc::BdaKbdBufStart);
    EXPECT_LT(head, pc::BdaKbdBufEnd);
}

TEST_F(BiosTest, AKeyStuffedIntoTheBufferIsReadLikeATypedOne) {
    // Written where a program would stuff it: the tail slot, then the tail moves.
    uint16_t tail = pc::MemW(pc::BiosSeg, pc::BdaKbdTail);
    pc::SetMemW(pc::BiosSeg, tail, 0x011B);
    pc::SetMemW(pc::BiosSeg, pc::BdaKbdTail, uint16_t(tail + 2));
    pc::Registers r;
    r.ax = 0x0100;
    pc::Intr(0x16, r);
    EXPECT_FALSE(r.flags & 0x40);
    r.ax = 0x0000;
    pc::Intr(0x16, r);
    EXPECT_EQ(r.ax, 0x011B);
}

TEST_F(BiosTest, VideoModeCursorAndShape) {
    pc::Registers r;
    r.ax = 0x0F00;
    pc::Intr(0x10, r);
    EXPECT_EQ(pc::Lo(r.ax), 3);
    EXPECT_EQ(pc::Hi(r.ax), 80);
    r = {};
    r.ax = 0x0200;
    r.dx = pc::Word(24, 79);
    pc::Intr(0x10, r);
    r = {};
    r.ax = 0x0100;
    r.cx = 0x2000;
    pc::Intr(0x10, r);
    pc::VideoState v = pc::CurrentVideo();
    EXPECT_EQ(v.cursorRow, 24);
    EXPECT_EQ(v.cursorCol, 79);
    EXPECT_FALSE(v.cursorVisible);
    pc::SetStartupVideoMode(7);
    EXPECT_EQ(pc::CurrentVideo().segment, pc::MonoSeg);
}

// Both adapters' memory holds blanks (a space in light grey) when the
// machine goes into their mode, whichever way it gets there, also after a
// program wrote over the monochrome page in an earlier session; the colour
// page's blanks stand from the start.
TEST_F(BiosTest, EachAdaptersPagesAreBlankWhenTheMachineGoesIntoItsMode) {
    const struct {
        const char* how;
        void (*enter)();
    } ways[] = {
        {"start-up mode 7", [] { pc::SetStartupVideoMode(7); }},
        {"mode 7 kept (80h)",
         [] {
             pc::Registers r;
             r.ax = 0x0087;
             pc::Intr(0x10, r);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        pc::SetStartupVideoMode(7);
        for (uint16_t ofs = 0; ofs < 0x8000; ofs += 2) pc::SetMemW(pc::MonoSeg, ofs, 0x1F41);
        pc::InstallPcServices();
        for (uint16_t ofs : {0, 3998, 0x7FFE}) EXPECT_EQ(pc::MemW(pc::ColorSeg, ofs), 0x0720);
        w.enter();
        EXPECT_EQ(pc::CurrentVideo().segment, pc::MonoSeg);
        for (uint16_t ofs : {0, 3998, 0x7FFE}) EXPECT_EQ(pc::MemW(pc::MonoSeg, ofs), 0x0720) << ofs;
    }
}

TEST_F(BiosTest, MachineAnswersFollowTheConfiguredMachine) {
    pc::Registers r;
    r.ax = 0x3000;
    pc::MsDos(r);
    EXPECT_EQ(pc::Lo(r.ax), 6);
    EXPECT_EQ(pc::Hi(r.ax), 22);
    r = {};
    r.ax = 0x2B01;
    r.cx = 0x4445;
    r.dx = 0x5351;
    pc::MsDos(r);
    EXPECT_EQ(pc::Lo(r.ax), 0xFF); // no DESQview
    pc::Machine().desqview = true;
    pc::Machine().desqviewVideoSeg = 0xA000;
    r = {};
    r.ax = 0x2B01;
    r.cx = 0x4445;
    r.dx = 0x5351;
    pc::MsDos(r);
    EXPECT_NE(pc::Lo(r.ax), 0xFF);
    r = {};
    r.ax = 0xFE00;
    r.es = 0xB800;
    pc::Intr(0x10, r);
    EXPECT_EQ(r.es, 0xA000);
    r = {};
    r.ax = 0x1C00;
    r.cx = 7;
    pc::Intr(0x10, r);
    EXPECT_EQ(pc::Lo(r.ax), 0x1C); // VGA
}

// Scrolling with function 06h (up) and 07h (down): every cell of a screen
// filled with distinct words, against the rectangle moved cell by cell.
TEST_F(BiosTest, ScrollingMovesTheRectangleAndBlanksWhatItFreed) {
    struct Case {
        bool up;
        int lines, top, left, bottom, right;
    };
    const Case cases[] = {
        {true, 1, 0, 0, 24, 79},   {true, 1, 0, 0, 22, 79},  {true, 3, 2, 0, 20, 79},
        {false, 1, 0, 0, 24, 79},  {false, 2, 1, 0, 23, 79}, {true, 1, 3, 10, 12, 40},
        {false, 2, 3, 10, 12, 40}, {true, 0, 0, 0, 24, 79},  {true, 30, 5, 0, 9, 79},
    };
    constexpr uint8_t attr = 0x1E;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.up ? "up " : "down ") << c.lines << " lines, rows " << c.top << "-"
                     << c.bottom << ", columns " << c.left << "-" << c.right);
        std::vector<uint16_t> before(80 * 25);
        for (int i = 0; i < 80 * 25; ++i) {
            before[size_t(i)] = uint16_t(0x0100 + i);
            pc::SetMemW(pc::ColorSeg, uint16_t(i * 2), before[size_t(i)]);
        }
        pc::Registers r;
        r.ax = pc::Word(c.up ? 0x06 : 0x07, uint8_t(c.lines));
        r.bx = pc::Word(attr, 0);
        r.cx = pc::Word(uint8_t(c.top), uint8_t(c.left));
        r.dx = pc::Word(uint8_t(c.bottom), uint8_t(c.right));
        pc::Intr(0x10, r);
        const int height = c.bottom - c.top + 1;
        const int lines = c.lines == 0 || c.lines > height ? height : c.lines;
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col) {
                uint16_t want = before[size_t(row * 80 + col)];
                if (row >= c.top && row <= c.bottom && col >= c.left && col <= c.right) {
                    int from = c.up ? row + lines : row - lines;
                    want = from >= c.top && from <= c.bottom ? before[size_t(from * 80 + col)]
                                                             : uint16_t(attr << 8 | ' ');
                }
                ASSERT_EQ(pc::MemW(pc::ColorSeg, uint16_t((row * 80 + col) * 2)), want)
                    << "row " << row << " column " << col;
            }
    }
}

// Releasing the time slice (INT 2Fh 1680h, and the multitasker's INT 15h
// 1000h) waits until the clock's next whole second when nothing wakes it.
TEST_F(BiosTest, ATimeSliceLastsUntilTheNextSecond) {
    pc::FakeClock clock;
    pc::SetClock(&clock);
    struct Case {
        uint16_t interrupt, ax;
        uint8_t hundredths;
        int64_t waited;
    };
    const Case cases[] = {{0x2F, 0x1680, 0, 1000},
                          {0x2F, 0x1680, 37, 630},
                          {0x2F, 0x1680, 99, 10},
                          {0x15, 0x1000, 50, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hundredths " << int(c.hundredths));
        clock.Set({12, 0, 5, c.hundredths});
        const int64_t start = clock.MonotonicMs();
        pc::Registers r;
        r.ax = c.ax;
        pc::Intr(uint8_t(c.interrupt), r);
        EXPECT_EQ(clock.MonotonicMs() - start, c.waited);
    }
    pc::SetClock(nullptr);
}

} // namespace
