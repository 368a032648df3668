// The door's layer over the FOSSIL driver, against fake drivers.
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/supervision.h"
#include "terminal_fakes.h"

#include <gtest/gtest.h>

namespace {

using namespace termtest;
using kit::TerminalState;

class FossilTest : public TerminalTest {};

struct Call {
    uint8_t function;
    uint16_t dx;
};

TEST_F(FossilTest, ActivationTriesExtendedFunctionFirstThenTheClassicOne) {
    const struct {
        bool answers1C, answers04;
        bool present;
        std::vector<Call> calls;
    } cases[] = {
        {true, true, true, {{0x1C, 0x00FF}, {0x1C, 2}}},
        {false, true, true, {{0x1C, 0x00FF}, {0x04, 0x00FF}, {0x04, 2}}},
        {false, false, false, {{0x1C, 0x00FF}, {0x04, 0x00FF}, {0x04, 2}}},
    };
    for (const auto& c : cases) {
        Fake = FakeFossilState{};
        Fake.answers1C = c.answers1C;
        Fake.answers04 = c.answers04;
        Remote(true);
        TerminalState.FossilPresent = !c.present;
        kit::FossilInit(2);
        EXPECT_EQ(TerminalState.FossilPresent, c.present);
        ASSERT_EQ(Fake.calls.size(), c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(pc::Hi(Fake.calls[i].ax), c.calls[i].function) << i;
            EXPECT_EQ(Fake.calls[i].dx, c.calls[i].dx) << i;
            EXPECT_EQ(Fake.calls[i].bx, 0) << i;
        }
    }
}

TEST_F(FossilTest, OpenCommReportsTheDriverAndSwitchesOnFlowControlUnlessBuffered) {
    const struct {
        bool driver, outBuffered;
        bool result;
        int flowCalls;
    } cases[] = {{true, false, true, 1}, {true, true, true, 0}, {false, false, false, 1}};
    for (const auto& c : cases) {
        Fake = FakeFossilState{};
        Fake.answers1C = Fake.answers04 = c.driver;
        Remote(true);
        TerminalState.ComPort = 1;
        TerminalState.OutBuffered = c.outBuffered;
        EXPECT_EQ(kit::OpenComm(), c.result);
        EXPECT_EQ(Fake.Count(0x0F), c.flowCalls);
        if (c.flowCalls) {
            EXPECT_EQ(pc::Lo(Fake.calls.back().ax), 0x02);
            EXPECT_EQ(Fake.calls.back().dx, 1);
        }
    }
}

TEST_F(FossilTest, LocalModeAnswersWithoutCallingTheDriver) {
    Fake.carrier = false;
    Fake.outputEmpty = false;
    Fake.input.push_back('x');
    EXPECT_TRUE(kit::CarrierDetect());
    EXPECT_TRUE(kit::OutputEmpty());
    EXPECT_FALSE(kit::PortStatus(0));
    EXPECT_FALSE(kit::CharWaiting());
    EXPECT_EQ(kit::ReceiveChar(0), 0);
    kit::SetDtr(false);
    kit::EnableFlowControl();
    kit::SendChar('a');
    kit::FossilInit(0);
    EXPECT_TRUE(TerminalState.FossilPresent);
    EXPECT_TRUE(Fake.calls.empty());
}

TEST_F(FossilTest, StatusBitsAndReceivingFromTheDriver) {
    Remote(true);
    TerminalState.ComPort = 3;
    EXPECT_TRUE(kit::CarrierDetect());
    EXPECT_TRUE(kit::OutputEmpty());
    EXPECT_FALSE(kit::CharWaiting());
    Fake.input.push_back('k');
    EXPECT_TRUE(kit::CharWaiting());
    EXPECT_EQ(kit::ReceiveChar(3), 'k');
    EXPECT_EQ(Fake.calls.back().dx, 3);
    Fake.carrier = false;
    Fake.outputEmpty = false;
    EXPECT_FALSE(kit::CarrierDetect());
    EXPECT_FALSE(kit::OutputEmpty());
}

TEST_F(FossilTest, WriteBlockHandsTheBufferWithCountAndPort) {
    Remote(true);
    TerminalState.ComPort = 2;
    const char text[] = "hello";
    EXPECT_EQ(kit::WriteBlock(text, 5), 5);
    const pc::Registers& r = Fake.calls.back();
    EXPECT_EQ(pc::Hi(r.ax), 0x19);
    EXPECT_EQ(r.cx, 5);
    EXPECT_EQ(r.dx, 2);
    EXPECT_EQ(r.far, text);
    EXPECT_EQ(Fake.sent, "hello");
}

// A driver that refuses the character until the fake clock has run for a
// given time.
TEST_F(FossilTest, RefusedCharacterIsSentWithinAMinuteOfClockChanges) {
    const struct {
        int64_t refuseMs;
        int exitCode;
    } cases[] = {{0, pc::ExitNormal},         {30000, pc::ExitNormal},
                 {59500, pc::ExitNormal},     {60500, pc::ExitNormal},
                 {61500, pc::ExitCannotSend}, {3600000, pc::ExitCannotSend}};
    for (const auto& c : cases) {
        clock.Set({12, 0, 30, 0});
        Fake = FakeFossilState{};
        kit::ResetSendStall(); // every case is a program of its own
        Remote(true);
        TerminalState.OutBuffered = true;
        const int64_t until = clock.MonotonicMs() + c.refuseMs;
        Fake.takeChar = [&] { return clock.MonotonicMs() >= until; };
        const int64_t start = clock.MonotonicMs();
        int code = RunKit([] { kit::SendChar('Z'); });
        EXPECT_EQ(code, c.exitCode) << c.refuseMs;
        const bool sent = c.exitCode == pc::ExitNormal;
        EXPECT_EQ(Fake.sent, sent ? "Z" : "") << c.refuseMs;
        if (!sent) {
            // Given up after 61 changes of the seconds, not sooner or later.
            EXPECT_GE(clock.MonotonicMs() - start, 60000);
            EXPECT_LE(clock.MonotonicMs() - start, 62000);
        }
    }
}

TEST_F(FossilTest, UnbufferedCharacterWaitsForTheOutputToDrain) {
    Remote(true);
    TerminalState.OutBuffered = false;
    Fake.outputEmpty = false;
    Fake.drainAfter = 3;
    kit::SendChar('Q');
    EXPECT_EQ(Fake.sent, "Q");
    int statusCalls = 0;
    for (const pc::Registers& r : Fake.calls) {
        if (pc::Hi(r.ax) == 0x0B) break;
        statusCalls += pc::Hi(r.ax) == 0x03;
    }
    EXPECT_EQ(statusCalls, 3);
}

TEST_F(FossilTest, OutputThatNeverDrainsStillLeavesTheWaitAfterAboutAMinute) {
    Remote(true);
    TerminalState.OutBuffered = false;
    Fake.outputEmpty = false;
    const int64_t start = clock.MonotonicMs();
    EXPECT_EQ(RunKit([] { kit::SendChar('W'); }), pc::ExitNormal);
    EXPECT_EQ(Fake.sent, "W");
    EXPECT_GE(clock.MonotonicMs() - start, 60000);
    EXPECT_LE(clock.MonotonicMs() - start, 62000);
}

// Before a child program: the wait for everything queued to leave the
// driver, bounded like every send.
TEST_F(FossilTest, WaitingForTheOutputToLeaveEndsWhenItIsSentOrAfterAboutAMinute) {
    const struct {
        const char* what;
        bool local;
        int drainAfter; // 0: never
        int exitCode;
        int statusCalls;
    } cases[] = {
        {"already sent", false, -1, pc::ExitNormal, 1},
        {"sent after a while", false, 5, pc::ExitNormal, 5},
        {"never taken", false, 0, pc::ExitCannotSend, -1},
        {"local mode", true, 0, pc::ExitNormal, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock.Set({12, 0, 30, 0});
        Fake = FakeFossilState{};
        kit::ResetSendStall();
        Remote(true);
        TerminalState.LocalMode = c.local;
        Fake.outputEmpty = c.drainAfter < 0;
        Fake.drainAfter = c.drainAfter;
        const int64_t start = clock.MonotonicMs();
        EXPECT_EQ(RunKit([] { kit::WaitOutputSent(); }), c.exitCode);
        if (c.statusCalls >= 0) {
            EXPECT_EQ(Fake.Count(0x03), c.statusCalls);
        }
        if (c.exitCode == pc::ExitCannotSend) {
            EXPECT_GE(clock.MonotonicMs() - start, 60000);
            EXPECT_LE(clock.MonotonicMs() - start, 62000);
        }
    }
}

TEST_F(FossilTest, HangUpDropsDtrForAWhileAndEndsWithCode10) {
    Remote(true);
    const int64_t start = clock.MonotonicMs();
    EXPECT_EQ(RunKit([] { kit::HangUp(); }), pc::ExitHungUp);
    std::vector<uint8_t> dtr;
    for (const pc::Registers& r : Fake.calls)
        if (pc::Hi(r.ax) == 0x06) dtr.push_back(pc::Lo(r.ax));
    EXPECT_EQ(dtr, (std::vector<uint8_t>{0, 1}));
    EXPECT_GE(clock.MonotonicMs() - start, 1400);
    EXPECT_TRUE(TerminalState.LocalMode);
}

} // namespace

namespace {

using namespace termtest;
using kit::TerminalState;

// A caller whose terminal stopped reading: the driver's buffer is full and
// stays full, it takes no block and no character.
void NeverReads() {
    Fake.blockLimit = 0;
    Fake.outputEmpty = false;
    Fake.takeChar = [] { return false; };
}

// The door's farewell at the end of a call, as its exit report writes it.
void Farewell() {
    kit::ClearScreen();
    kit::WriteLnColor(0, 12, 0, "\xFE NO MORE TIME LEFT FOR THIS DUDE !!");
    kit::HangUp();
}

// A block write has the same bound as a single character: about a minute of
// clock changes with nothing taken ends the door with code 7; a driver that
// starts taking within that minute lets the text go out whole.
TEST_F(FossilTest, RefusedBlockWriteEndsWithCode7AfterAMinuteOfClockChanges) {
    const struct {
        int64_t refuseMs;
        int exitCode;
    } cases[] = {
        {59500, pc::ExitNormal}, {61500, pc::ExitCannotSend}, {600000, pc::ExitCannotSend}};
    for (const auto& c : cases) {
        clock.Set({12, 0, 30, 0});
        Fake = FakeFossilState{};
        kit::ResetSendStall();
        Remote(true);
        TerminalState.TimeLeft = 60;
        const int64_t until = clock.MonotonicMs() + c.refuseMs;
        Fake.onBlock = [&] { Fake.blockLimit = clock.MonotonicMs() >= until ? 1000 : 0; };
        const int64_t start = clock.MonotonicMs();
        int code = RunKit([] { kit::SendString("The wall of the day"); });
        EXPECT_EQ(code, c.exitCode) << c.refuseMs;
        EXPECT_EQ(Fake.sent, code == pc::ExitNormal ? "The wall of the day" : "") << c.refuseMs;
        if (code != pc::ExitNormal) {
            EXPECT_GE(clock.MonotonicMs() - start, 60000);
            EXPECT_LE(clock.MonotonicMs() - start, 62000);
        }
    }
}

// The time runs out while the caller does not read: the farewell waits no
// longer than the send bound allows, counted from when the output stopped,
// and the door hangs up (code 10) instead of being ended again for time.
TEST_F(FossilTest, FarewellToACallerWhoNeverReadsEndsWithTheHangUpWithinTheSendBound) {
    Remote(true);
    TerminalState.TimeLeft = 1; // the minute boundary at 12:01:00 uses it up
    SettleClock();
    NeverReads();
    kit::DoorState.ExitHook = Farewell;
    kit::InstallKitExitProc();
    const int64_t start = clock.MonotonicMs();
    int code = RunKit([] {
        for (;;) kit::WriteColor(0, 7, 0, "the main menu");
    });
    EXPECT_EQ(code, pc::ExitHungUp);
    // 61 clock changes from the first refused write, then DTR down and up.
    EXPECT_GE(clock.MonotonicMs() - start, 60000);
    EXPECT_LE(clock.MonotonicMs() - start, 64000);
}

// A caller who never reads while the door has an hour left: the door does
// not hold the line until the time limit, it ends with code 7 after about a
// minute, and its own exit report then gives up at once.
TEST_F(FossilTest, CallerWhoNeverReadsEndsTheDoorWithCode7WithinAMinute) {
    Remote(true);
    SettleClock();
    NeverReads();
    kit::DoorState.ExitHook = [] { kit::WriteLnColor(0, 12, 0, "CHARACTER TRANSMIT TIMEOUT"); };
    kit::InstallKitExitProc();
    const int64_t start = clock.MonotonicMs();
    int code = RunKit([] {
        for (;;) kit::WriteLnColor(0, 7, 0, "the main menu");
    });
    EXPECT_EQ(code, pc::ExitCannotSend);
    EXPECT_GE(clock.MonotonicMs() - start, 60000);
    EXPECT_LE(clock.MonotonicMs() - start, 62000);
    EXPECT_EQ(TerminalState.TimeLeft, 59);
}

} // namespace
