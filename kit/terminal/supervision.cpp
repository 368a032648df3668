#include "kit/terminal/supervision.h"

#include "kit/state/terminalstate.h"
#include "kit/terminal/delay.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/statusline.h"
#include "platform/pc/clock.h"
#include "platform/runtime/runtime.h"

namespace kit {

namespace {

constexpr int64_t MinuteMs = 60000;

// One minute of a key wait: the warning bell at one minute left, three bells
// and the end at none.
void InactivityMinute() {
    TerminalStateRecord& t = TerminalState;
    --t.InactivityLeft;
    if (t.InactivityLeft == 1) {
        SendChar(7);
    } else if (t.InactivityLeft == 0) {
        // The tick runs inside the key wait; the wait is over now.
        t.KeyWaiting = false;
        SendChar(7);
        SendChar(7);
        SendChar(7);
        Delay(1000);
        pc::Halt(ExitInactive);
    }
}

// The minutes of a key wait that has lasted since the idle mark, taken off
// the allowance one at a time (an allowance of 0 never runs down).
void CountInactivity(int64_t now) {
    TerminalStateRecord& t = TerminalState;
    if (!t.IdleMarkSet) {
        t.IdleMarkSet = true;
        t.IdleMarkMs = now;
    }
    const int64_t idleMinutes = (now - t.IdleMarkMs) / MinuteMs;
    while (t.InactivityLeft > 0 && t.InactivityLimit - t.InactivityLeft < idleMinutes)
        InactivityMinute();
}

} // namespace

namespace {

// The clocks' part of the tick: the status line's slot, the call's minutes,
// the key wait's.
void ClockTick(pc::Clock& clock) {
    TerminalStateRecord& t = TerminalState;
    // The status line shows the clock of day: it is redrawn at the clock's
    // five-second slots.
    pc::DosTime now = clock.Time();
    uint16_t slot = static_cast<uint16_t>((now.minute * 60 + now.second) / 5);
    if (slot != t.LastSlot) {
        t.LastSlot = slot;
        if (t.StatusLineOn) DrawStatusLine();
    }

    const int64_t ms = clock.MonotonicMs();
    if (!t.MinuteMarkSet) {
        t.MinuteMarkSet = true;
        t.MinuteMarkMs = ms;
    }
    while (ms - t.MinuteMarkMs >= MinuteMs) {
        t.MinuteMarkMs += MinuteMs;
        MinuteTick();
    }
    // Only the time a key wait lasts counts as inactivity, and none while
    // the door is ending.
    if (t.KeyWaiting && !t.LocalMode && !DoorEnding()) CountInactivity(ms);
}

} // namespace

void CheckStatus() {
    TerminalStateRecord& t = TerminalState;
    // A door drawing a screen ticks at every piece, many in a millisecond:
    // the clocks' part runs once per step of the coarse clock (a few
    // milliseconds), where nothing it looks at can have changed between;
    // a test's clock moves only when the test moves it, and is read every
    // time.
    pc::Clock& clock = pc::TheClock();
    static int64_t lastStep = -1;
    if (clock.IsFake()) {
        ClockTick(clock);
    } else if (const int64_t step = pc::CoarseMs(); step != lastStep) {
        ClockTick(clock);
        lastStep = step;
    }

    // A hang-up signal is a lost carrier too, also while the line still
    // stands and in a local call (the sysop's terminal hung up); the exit
    // procedure's own output is not ended again.
    const bool hungUp = pc::HangUpSeen() && !DoorEnding();
    if (hungUp || (!t.LocalMode && !CarrierDetect())) {
        t.LocalMode = true;
        pc::Halt(ExitCarrierLost);
    }
}

void MinuteTick() {
    TerminalStateRecord& t = TerminalState;
    t.TimeLeft = ClampMinutes(t.TimeLeft - 1);
    if (t.StatusLineOn) DrawStatusLine();
    // An ending door (its farewell still going out) is not ended again.
    if (DoorEnding()) return;
    if (t.TimeLeft < 1) pc::Halt(ExitTimeUp);
}

void RestartInactivity() {
    TerminalStateRecord& t = TerminalState;
    t.InactivityLeft = t.InactivityLimit;
    t.IdleMarkSet = true;
    t.IdleMarkMs = pc::TheClock().MonotonicMs();
}

} // namespace kit
