#include "platform/display/display.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/intr.h"
#include "platform/runtime/runtime.h"

#include "key_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace pc;
using testkeys::Hex;

class Headless : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("VEX_HEADLESS_KEYS");
        InstallPcServices();
        HeadlessClearKeys();
        StartDisplay(DisplayKind::Headless);
        SetClock(&clock);
    }
    void TearDown() override {
        StopDisplay();
        HeadlessClearKeys();
        SetClock(nullptr);
        unsetenv("VEX_HEADLESS_KEYS");
    }
    // Takes every queued key as a program reading keys would.
    std::vector<uint16_t> ReadAll(int maxWaits = 100) {
        std::vector<uint16_t> keys;
        for (int i = 0; i < maxWaits; ++i) {
            PumpKeys();
            if (BiosKeyWaiting())
                keys.push_back(PopBiosKey());
            else if (HeadlessKeysQueued() == 0)
                break;
            else
                Idle(IdleSliceMs);
        }
        return keys;
    }
    FakeClock clock;
};

TEST_F(Headless, KeysReachTheBufferOneAtATimeWhenLookedFor) {
    HeadlessQueueKey(0x3B00);
    HeadlessQueueText("a\r");
    EXPECT_FALSE(BiosKeyWaiting()); // nothing before a program looks
    PumpKeys();
    PumpKeys(); // the first key is still unread: no second one
    EXPECT_EQ(PopBiosKey(), 0x3B00);
    EXPECT_FALSE(BiosKeyWaiting());
    EXPECT_EQ(HeadlessKeysQueued(), 2u);
    EXPECT_EQ(Hex(ReadAll()), Hex({0x1E61, 0x1C0D}));
}

TEST_F(Headless, IdleReturnsAtOnceWhenAKeyComes) {
    HeadlessQueueKey(0x011B);
    int64_t before = clock.MonotonicMs();
    Idle(IdleSliceMs);
    EXPECT_TRUE(BiosKeyWaiting());
    EXPECT_EQ(clock.MonotonicMs(), before); // did not wait
    PopBiosKey();
    Idle(IdleSliceMs); // nothing left: a whole slice passes
    EXPECT_EQ(clock.MonotonicMs(), before + IdleSliceMs);
}

struct Script {
    const char* text;
    std::vector<uint16_t> keys;
};

const Script kScripts[] = {
    {"ab", {0x1E61, 0x3062}},
    {"<F1><S-F1><C-F1><M-j><PgUp>", {0x3B00, 0x5400, 0x5E00, 0x2400, 0x4900}},
    {"<Enter><Esc><Tab><BS><Up>", {0x1C0D, 0x011B, 0x0F09, 0x0E08, 0x4800}},
    {"<lt>x>", {0x333C, 0x2D78, 0x343E}},
    {"<0x3b00><0x0041>", {0x3B00, 0x0041}},
    {"one\ntwo\r\n", {0x186F, 0x316E, 0x1265, 0x1C0D, 0x1474, 0x1177, 0x186F, 0x1C0D}},
    {"\xc3\xa9\xe2\x95\x94", {0x0082, 0x00C9}},
    {"", {}},
};

TEST_F(Headless, Scripts) {
    for (const Script& s : kScripts) {
        SCOPED_TRACE(s.text);
        std::string why;
        ASSERT_TRUE(HeadlessQueueScript(s.text, &why)) << why;
        EXPECT_EQ(Hex(ReadAll()), Hex(s.keys));
    }
}

TEST_F(Headless, BadScriptsQueueNothing) {
    const char* bad[] = {"a<F13>",     "a<wait x>", "a<wait -1>",         "a<", "a<>", "a<0x>",
                         "a<0x10000>", "a<0x0000>", "a<wait 99999999999>"};
    for (const char* s : bad) {
        SCOPED_TRACE(s);
        std::string why;
        EXPECT_FALSE(HeadlessQueueScript(s, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(HeadlessKeysQueued(), 0u);
    }
}

TEST_F(Headless, WaitCountsFromTheTakenKey) {
    ASSERT_TRUE(HeadlessQueueScript("a<wait 500>b"));
    PumpKeys();
    EXPECT_EQ(PopBiosKey(), 0x1E61);
    clock.Advance(1000); // the program does something else first
    PumpKeys();          // now it looks: the wait begins
    EXPECT_FALSE(BiosKeyWaiting());
    clock.Advance(499);
    PumpKeys();
    EXPECT_FALSE(BiosKeyWaiting());
    clock.Advance(1);
    PumpKeys();
    EXPECT_EQ(PopBiosKey(), 0x3062);
}

TEST_F(Headless, WaitPassesInIdleWaits) {
    ASSERT_TRUE(HeadlessQueueScript("<wait 350>q"));
    int64_t start = clock.MonotonicMs();
    EXPECT_EQ(Hex(ReadAll()), Hex({0x1071}));
    int64_t waited = clock.MonotonicMs() - start;
    EXPECT_GE(waited, 350);
    EXPECT_LE(waited, 350 + IdleSliceMs);
}

// A program that gives its time slice away sleeps up to the next second,
// but the end of a scripted wait wakes it: the key is not late.
TEST_F(Headless, TheEndOfAScriptedWaitEndsATimeSlice) {
    clock.Set({12, 0, 5, 0});
    ASSERT_TRUE(HeadlessQueueScript("<wait 250>q"));
    const int64_t start = clock.MonotonicMs();
    Registers r;
    while (!BiosKeyWaiting() && clock.MonotonicMs() - start < 5000) {
        r.ax = 0x1680;
        Intr(0x2F, r);
        PumpKeys();
    }
    EXPECT_EQ(PopBiosKey(), 0x1071);
    EXPECT_EQ(clock.MonotonicMs() - start, 250);
}

TEST_F(Headless, CtrlCIsCtrlBreak) {
    ASSERT_TRUE(HeadlessQueueScript("<C-c>x"));
    int code = RunAsProgram([] {
        for (int i = 0; i < 3; ++i) PumpKeys();
    });
    EXPECT_EQ(code, ExitBreak);
    EXPECT_FALSE(BiosKeyWaiting()); // Ctrl-C is not stored as a key
    EXPECT_EQ(HeadlessKeysQueued(), 1u);
}

TEST_F(Headless, BellsAreCounted) {
    Bell();
    for (int i = 0; i < 16; ++i) PushBiosKey(0x1E61); // the 16th does not fit
    EXPECT_EQ(HeadlessBellCount(), 2);
}

TEST_F(Headless, ScriptFromTheEnvironment) {
    StopDisplay();
    setenv("VEX_HEADLESS_KEYS", "<F1>x", 1);
    StartDisplay(DisplayKind::Headless);
    EXPECT_EQ(Hex(ReadAll()), Hex({0x3B00, 0x2D78}));

    std::string path = ::testing::TempDir() + "display_keys.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("<PgDn>\n", f);
    std::fclose(f);
    StopDisplay();
    setenv("VEX_HEADLESS_KEYS", ("@" + path).c_str(), 1);
    StartDisplay(DisplayKind::Headless);
    EXPECT_EQ(Hex(ReadAll()), Hex({0x5100, 0x1C0D}));
    std::remove(path.c_str());

    StopDisplay();
    setenv("VEX_HEADLESS_KEYS", "<Nokey>", 1);
    StartDisplay(DisplayKind::Headless);
    EXPECT_EQ(HeadlessKeysQueued(), 0u);
}

TEST(DisplayChoice, Automatic) {
    struct Case {
        DisplayKind kind;
        bool link, in, out;
        const char* device;   // DisplayChoice::device
        const char* localTty; // VEX_LOCAL_TTY
        DisplayKind expected;
    };
    using K = DisplayKind;
    const Case cases[] = {
        {K::Automatic, false, true, true, "", nullptr, K::Terminal},
        {K::Automatic, true, true, true, "", nullptr, K::Headless},
        {K::Automatic, true, true, true, "", "/dev/pts/7", K::Device},
        {K::Automatic, false, true, false, "", nullptr, K::Headless},
        {K::Automatic, false, false, true, "", "/dev/tty2", K::Device},
        {K::Automatic, false, false, false, "", "", K::Headless},
        {K::Terminal, true, false, false, "", nullptr, K::Terminal},
        {K::Headless, false, true, true, "", nullptr, K::Headless},
        {K::Device, false, true, true, "/dev/pts/1", nullptr, K::Device},
        {K::Device, false, true, true, "", "/dev/pts/1", K::Device},
        {K::Device, false, true, true, "", nullptr, K::Headless},
    };
    for (const Case& c : cases) {
        DisplayChoice choice;
        choice.kind = c.kind;
        choice.linkUsesStandardStreams = c.link;
        choice.device = c.device;
        EXPECT_EQ(ChooseDisplay(choice, c.in, c.out, c.localTty), c.expected)
            << int(c.kind) << " link " << c.link << " tty " << c.in << c.out << " device '"
            << c.device << "' local " << (c.localTty ? c.localTty : "-");
    }
}

TEST(DisplayChoice, UnusableDeviceFallsBackToHeadless) {
    DisplayChoice choice;
    choice.kind = DisplayKind::Device;
    choice.device = "/nonexistent/tty";
    testing::internal::CaptureStderr();
    StartDisplay(choice);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ActiveDisplay(), DisplayKind::Headless);
    EXPECT_NE(err.find("/nonexistent/tty"), std::string::npos) << err;
    StopDisplay();
}

} // namespace
