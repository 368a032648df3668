// Key input and call supervision on a fake clock: carrier, time left,
// inactivity, the status-page keys, the exit procedure.
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/supervision.h"
#include "terminal_fakes.h"

#include <gtest/gtest.h>

namespace {

using namespace termtest;
using kit::TerminalState;

class SupervisionTest : public TerminalTest {
  protected:
    static int BellCount() {
        int n = 0;
        for (char c : Fake.sent) n += c == 7;
        return n;
    }
};

// The call's minutes run on the monotonic clock from the door's first tick:
// a fresh call keeps all its minutes for a whole minute, wherever in the
// clock's minute it began, and time that passed without a tick (a child
// program) is counted in full.
TEST_F(SupervisionTest, AFreshCallKeepsItsMinutesForAWholeMinute) {
    TerminalState.TimeLeft = 30;
    kit::CheckStatus();
    EXPECT_EQ(TerminalState.TimeLeft, 30);
    clock.Advance(30000); // 12:01:00, a new minute of the clock of day
    kit::CheckStatus();
    EXPECT_EQ(TerminalState.TimeLeft, 30);
    clock.Advance(29999);
    kit::CheckStatus();
    EXPECT_EQ(TerminalState.TimeLeft, 30);
    clock.Advance(1);
    kit::CheckStatus();
    EXPECT_EQ(TerminalState.TimeLeft, 29);
    clock.Advance(150000);
    kit::CheckStatus();
    EXPECT_EQ(TerminalState.TimeLeft, 27);
}

// Steps of the clock of day (NTP, a changed time zone, a resumed machine)
// take no minute of the call and none of an idle caller's allowance: five
// steps while the caller waits 55 seconds.
TEST_F(SupervisionTest, StepsOfTheClockOfDayTakeNoMinutes) {
    Remote(true);
    SettleClock();
    const pc::DosTime steps[] = {
        {12, 5, 0, 0}, {11, 0, 0, 0}, {23, 59, 59, 0}, {0, 0, 1, 0}, {12, 1, 0, 0}};
    const int64_t start = clock.MonotonicMs();
    size_t stepped = 0;
    bool typed = false;
    Fake.onCall = [&] {
        const int64_t waited = clock.MonotonicMs() - start;
        if (stepped < std::size(steps) && waited >= 10000 * int64_t(stepped + 1))
            clock.Set(steps[stepped++]);
        if (!typed && waited >= 55000) {
            Fake.input.push_back('k');
            typed = true;
        }
    };
    char key = 0;
    EXPECT_EQ(RunKit([&] { key = kit::GetKey(); }), pc::ExitNormal);
    EXPECT_EQ(key, 'k');
    EXPECT_EQ(stepped, std::size(steps));
    EXPECT_EQ(TerminalState.TimeLeft, 60);
    EXPECT_EQ(TerminalState.InactivityLeft, 5);
    EXPECT_EQ(BellCount(), 0);
    // The call's own minute still comes a minute after it began.
    clock.Advance(5000);
    kit::CheckStatus();
    EXPECT_EQ(TerminalState.TimeLeft, 59);
}

TEST_F(SupervisionTest, LastMinuteEndsWithCode2AtTheNextMinuteEvenDuringOutput) {
    Remote(true);
    SettleClock();
    TerminalState.TimeLeft = 1;
    int lines = 0;
    int code = RunKit([&] {
        for (;;) {
            kit::WriteLnColor(0, 7, 0, "busy");
            ++lines;
            clock.Advance(1000);
        }
    });
    EXPECT_EQ(code, pc::ExitTimeUp);
    EXPECT_EQ(lines, 60); // a whole minute from the call's start at 12:00:30
    EXPECT_EQ(TerminalState.TimeLeft, 0);
}

TEST_F(SupervisionTest, CarrierLossEndsWithCode1AndStopsOutput) {
    Remote(true);
    SettleClock();
    Fake.carrier = false;
    EXPECT_EQ(RunKit([] { kit::WriteColor(0, 7, 0, "gone"); }), pc::ExitCarrierLost);
    EXPECT_TRUE(TerminalState.LocalMode);
    EXPECT_EQ(Fake.Count(0x19), 0);
}

// The exit hook of the hang-up test: the farewell's output ticks again.
int ticksInHook = 0;
void TickingHook() {
    kit::CheckStatus();
    ++ticksInHook;
}

// A hang-up signal means the caller is gone, also when the line still
// stands (the fake driver keeps its carrier) and in a local call, whose
// caller is the sysop at the terminal that hung up. The exit procedure's own
// output is not ended again.
TEST_F(SupervisionTest, AHangUpEndsTheCallAsALostCarrier) {
    for (bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "remote");
        TerminalState.LocalMode = local;
        pc::ExitProc = nullptr;
        ticksInHook = 0;
        kit::DoorState.ExitHook = TickingHook;
        kit::InstallKitExitProc();
        pc::SetHangUpSeen(true);
        const int code = RunKit([] {
            for (int i = 0; i < 100; ++i) kit::WriteColor(0, 7, 0, ".");
        });
        pc::SetHangUpSeen(false);
        EXPECT_EQ(code, pc::ExitCarrierLost);
        EXPECT_EQ(ticksInHook, 1);
        EXPECT_TRUE(TerminalState.LocalMode);
        EXPECT_EQ(Fake.Count(0x19), 0);
    }
}

TEST_F(SupervisionTest, IdleCallerHearsOneBellThenThreeAndIsEndedWithCode3) {
    Remote(true);
    SettleClock();
    const int64_t start = clock.MonotonicMs();
    int bellsAtWarning = -1;
    int64_t warnedAt = 0;
    Fake.takeChar = [&] {
        if (bellsAtWarning < 0) {
            bellsAtWarning = BellCount();
            warnedAt = clock.MonotonicMs();
        }
        return true;
    };
    EXPECT_EQ(RunKit([] { kit::GetKey(); }), pc::ExitInactive);
    EXPECT_EQ(bellsAtWarning, 0);
    EXPECT_EQ(Fake.sent, "\a\a\a\a");
    // The allowance runs from the start of the wait: the warning comes four
    // minutes after it (one minute left), the end after five minutes and
    // the one second of the bells.
    EXPECT_EQ(warnedAt - start, 240000);
    EXPECT_GE(clock.MonotonicMs() - start, 301000);
    EXPECT_LT(clock.MonotonicMs() - start, 302000);
    EXPECT_FALSE(TerminalState.KeyWaiting);
}

// The sysop presses a key once the fake clock has reached a time.
pc::IntHandler keyboard = nullptr;
int64_t localKeyAt = 0;
uint16_t localKey = 0;
void LateKeyboard(pc::Registers& r) {
    if (localKey && pc::TheClock().MonotonicMs() >= localKeyAt) {
        pc::PushBiosKey(localKey);
        localKey = 0;
    }
    keyboard(r);
}

TEST_F(SupervisionTest, LocalModeHasNoInactivityCountDown) {
    SettleClock();
    TerminalState.TimeLeft = 20;
    localKeyAt = clock.MonotonicMs() + 600000; // ten minutes of waiting
    localKey = 0x1E61;                         // "a"
    keyboard = pc::SetIntHandler(0x16, LateKeyboard);
    char key = 0;
    int code = RunKit([&] { key = kit::GetKey(); });
    pc::SetIntHandler(0x16, keyboard);
    EXPECT_EQ(code, pc::ExitNormal);
    EXPECT_EQ(key, 'a');
    EXPECT_EQ(TerminalState.TimeLeft, 10); // the call's time still runs
    EXPECT_TRUE(Fake.calls.empty());
}

// The caller types ch once the fake clock has run for afterMs.
void TypeAfter(pc::FakeClock& clock, int64_t afterMs, char ch) {
    const int64_t at = clock.MonotonicMs() + afterMs;
    Fake.onCall = [&clock, at, ch, typed = false]() mutable {
        if (!typed && clock.MonotonicMs() >= at) {
            Fake.input.push_back(ch);
            typed = true;
        }
    };
}

TEST_F(SupervisionTest, TimeOutsideKeyWaitsIsNotInactivity) {
    Remote(true);
    SettleClock();
    for (int s = 0; s < 600; ++s) { // ten minutes of output
        kit::WriteColor(0, 7, 0, ".");
        clock.Advance(1000);
    }
    kit::CheckStatus();
    EXPECT_EQ(TerminalState.TimeLeft, 50);
    EXPECT_EQ(TerminalState.InactivityLeft, 5);
    Fake.sent.clear();
    TypeAfter(clock, 200000, 'y');
    char key = 0;
    EXPECT_EQ(RunKit([&] { key = kit::GetKey(); }), pc::ExitNormal);
    EXPECT_EQ(key, 'y');
    EXPECT_EQ(BellCount(), 0);
}

TEST_F(SupervisionTest, KeyInTheLastMinuteComesAfterTheWarningBell) {
    Remote(true);
    SettleClock();
    TypeAfter(clock, 250000, 'n'); // after the warning at four minutes
    char key = 0;
    EXPECT_EQ(RunKit([&] { key = kit::GetKey(); }), pc::ExitNormal);
    EXPECT_EQ(key, 'n');
    EXPECT_EQ(Fake.sent, "\a");
    // The next wait starts the allowance afresh.
    TypeAfter(clock, 1000, 'm');
    EXPECT_EQ(kit::GetKey(), 'm');
    EXPECT_EQ(TerminalState.InactivityLeft, 5);
}

TEST_F(SupervisionTest, CallerKeyIsReturnedThroughTheDriver) {
    Remote(true);
    Fake.input.push_back('Y');
    EXPECT_EQ(kit::GetKey(), 'Y');
    EXPECT_TRUE(Fake.input.empty());
}

TEST_F(SupervisionTest, StatusKeysAndArrowsAreConsumedWhileWaiting) {
    Remote(true);
    SettleClock();
    pc::PushBiosKey(0x3F00); // F5
    pc::PushBiosKey(0x4800); // up arrow
    pc::PushBiosKey(0x1C0D); // Enter
    EXPECT_EQ(kit::GetKey(), '\r');
    EXPECT_TRUE(TerminalState.StatusLineOn);
    EXPECT_EQ(TerminalState.CurrentPage, 5);
    EXPECT_EQ(AttrAt(1, 24), 0x70);
    EXPECT_EQ(AttrAt(80, 25), 0x70);

    pc::PushBiosKey(0x4400); // F10
    pc::PushBiosKey(0x1E61);
    EXPECT_EQ(kit::GetKey(), 'a');
    EXPECT_FALSE(TerminalState.StatusLineOn);
    EXPECT_EQ(AttrAt(1, 24), 0x07);
}

TEST_F(SupervisionTest, AltDTogglesSnoopForACallerAndKeepsItOnLocally) {
    const struct {
        bool local, before, after;
    } cases[] = {
        {false, true, false}, {false, false, true}, {true, true, true}, {true, false, true}};
    for (const auto& c : cases) {
        TerminalState.LocalMode = c.local;
        TerminalState.LocalDisplay = c.before;
        pc::PushBiosKey(0x2000); // Alt-D
        pc::PushBiosKey(0x1E61);
        EXPECT_EQ(kit::GetKey(), 'a');
        EXPECT_EQ(TerminalState.LocalDisplay, c.after) << c.local << c.before;
        // The rows are drawn once, but stay unprotected.
        EXPECT_EQ(AttrAt(1, 24), 0x70);
        EXPECT_FALSE(TerminalState.StatusLineOn);
    }
}

int timeSlices = 0;
pc::IntHandler multiplex = nullptr;
void CountingMultiplex(pc::Registers& r) {
    if (r.ax == 0x1680) ++timeSlices;
    multiplex(r);
}

TEST_F(SupervisionTest, KeyWaitGivesTheProcessorAwayOnEveryPass) {
    Remote(true);
    SettleClock();
    timeSlices = 0;
    multiplex = pc::SetIntHandler(0x2F, CountingMultiplex);
    const int64_t start = clock.MonotonicMs();
    TypeAfter(clock, 30000, 'z');
    char key = kit::GetKey();
    pc::SetIntHandler(0x2F, multiplex);
    EXPECT_EQ(key, 'z');
    // The fake clock moves only in the idle wait, and a slice lasts until
    // the clock's next second: 30 s from a whole second are 30 slices, and
    // no pass ran without one.
    EXPECT_EQ(clock.MonotonicMs() - start, 30000);
    EXPECT_EQ(timeSlices, 30);
    EXPECT_LE(Fake.Count(0x03), 2 * timeSlices + 4);
}

struct PathCase {
    const char* path;
    const char* withBackslash;
};

TEST_F(SupervisionTest, AddBackslashOnlyWhenMissing) {
    const PathCase cases[] = {
        {"", ""}, {"C:\\RA", "C:\\RA\\"}, {"C:\\RA\\", "C:\\RA\\"}, {"X", "X\\"}};
    for (const PathCase& c : cases) EXPECT_EQ(kit::AddBackslash(c.path), c.withBackslash);
}

std::vector<std::string> hookLog;
void PreviousExitProc();
void RecordingHook() {
    hookLog.push_back("hook attr " + std::to_string(pc::TextConsole.TextAttr) +
                      (pc::ExitProc == PreviousExitProc ? " previous back" : " previous lost"));
}
void PreviousExitProc() {
    hookLog.push_back("previous");
}

TEST_F(SupervisionTest, ExitProcedureRestoresGreyAndCallsTheDoorsHookThenThePrevious) {
    hookLog.clear();
    pc::ExitProc = PreviousExitProc;
    kit::DoorState.ExitHook = RecordingHook;
    kit::InstallKitExitProc();
    EXPECT_EQ(pc::ExitProc, kit::KitExitProc);
    EXPECT_EQ(RunKit([] {
                  pc::TextColor(12);
                  pc::TextBackground(1);
                  pc::Halt(pc::ExitInactive);
              }),
              pc::ExitInactive);
    ASSERT_EQ(hookLog.size(), 2u);
    EXPECT_EQ(hookLog[0], "hook attr 7 previous back");
    EXPECT_EQ(hookLog[1], "previous");
}

} // namespace
