// Direct video on the modelled adapter.
#include "directvideo/directvideo.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/intr.h"
#include "platform/pc/regs.h"
#include "screen_helpers.h"

#include <gtest/gtest.h>

using namespace testscreen;

namespace {

class DirectVideoTest : public testing::Test {
  protected:
    void SetUp() override {
        pc::InstallPcServices();
        pc::SetClock(&clock);
        dv::InitDirectVideo();
    }
    void TearDown() override { pc::SetClock(nullptr); }
    pc::FakeClock clock;
};

TEST_F(DirectVideoTest, WriteColorAtPutsCharactersAndAttributeAndLeavesTheCursor) {
    pc::VideoState before = pc::CurrentVideo();
    dv::WriteColorAt(1, 25, 15, 1, "Hi");
    EXPECT_EQ(Text(1, 25, 2), "Hi");
    EXPECT_EQ(Attr(1, 25), 0x1F);
    EXPECT_EQ(Attr(2, 25), 0x1F);
    EXPECT_EQ(pc::CurrentVideo().cursorCol, before.cursorCol);
    EXPECT_EQ(pc::CurrentVideo().cursorRow, before.cursorRow);
}

TEST_F(DirectVideoTest, WriteTextAtKeepsAttributesAndRunsOnToTheNextRow) {
    dv::SetAttrAt(80, 3, 0x4E);
    dv::WriteTextAt(80, 3, "ab");
    EXPECT_EQ(Char(80, 3), 'a');
    EXPECT_EQ(Attr(80, 3), 0x4E);
    EXPECT_EQ(Char(1, 4), 'b');
    EXPECT_EQ(Attr(1, 4), 0x07);
    dv::WriteTextAt(5, 5, ""); // writes nothing
    EXPECT_EQ(Char(5, 5), ' ');
}

TEST_F(DirectVideoTest, MonochromeWritesGoToB000) {
    pc::SetStartupVideoMode(7);
    dv::InitDirectVideo();
    dv::WriteColorAt(1, 1, 7, 0, "M");
    EXPECT_EQ(Char(1, 1, pc::MonoSeg), 'M');
    EXPECT_NE(Char(1, 1, pc::ColorSeg), 'M');
}

TEST_F(DirectVideoTest, ClearVideoFills4256Cells) {
    dv::ClearVideo(0x17);
    EXPECT_EQ(Attr(80, 25), 0x17);
    // Cell 4255 lies past the 2000 cells of the screen.
    EXPECT_EQ(pc::Mem(pc::ColorSeg, 4255 * 2 + 1), 0x17);
    EXPECT_EQ(pc::Mem(pc::ColorSeg, 4256 * 2 + 1), 0x07);
}

TEST_F(DirectVideoTest, HideThenRestoreGivesBackTheShape) {
    dv::HideCursor();
    EXPECT_FALSE(pc::CurrentVideo().cursorVisible);
    dv::HideCursor(); // a second hide keeps the first saved shape
    dv::RestoreCursor();
    pc::VideoState v = pc::CurrentVideo();
    EXPECT_TRUE(v.cursorVisible);
    EXPECT_EQ(v.cursorStart, 6);
    EXPECT_EQ(v.cursorEnd, 7);
}

TEST_F(DirectVideoTest, SetCursorPosIsOneBased) {
    dv::SetCursorPos(10, 5);
    EXPECT_EQ(pc::CurrentVideo().cursorCol, 9);
    EXPECT_EQ(pc::CurrentVideo().cursorRow, 4);
}

TEST_F(DirectVideoTest, WaitHundredthsWaitsItsCountOnTheClock) {
    clock.Set({10, 0, 0, 0});
    int64_t start = clock.MonotonicMs();
    dv::WaitHundredths(250);
    int64_t waited = clock.MonotonicMs() - start;
    EXPECT_GE(waited, 2500);
    EXPECT_LT(waited, 2700);
}

TEST_F(DirectVideoTest, WaitHundredthsEndsWhenTheClockPassesMidnight) {
    clock.Set({23, 59, 59, 50});
    int64_t start = clock.MonotonicMs();
    dv::WaitHundredths(6000); // a minute, cut short at midnight
    EXPECT_LT(clock.MonotonicMs() - start, 2000);
}

TEST_F(DirectVideoTest, DosKeyWaitingSeesTheKeyboardBuffer) {
    EXPECT_FALSE(dv::DosKeyWaiting());
    pc::PushBiosKey(0x1C0D);
    EXPECT_TRUE(dv::DosKeyWaiting());
}

} // namespace
