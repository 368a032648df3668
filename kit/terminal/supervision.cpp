#include "kit/terminal/supervision.h"

#include "kit/state/terminalstate.h"
#include "kit/terminal/delay.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/statusline.h"
#include "platform/pc/clock.h"
#include "platform/runtime/runtime.h"

namespace kit {

void CheckStatus() {
    TerminalStateRecord& t = TerminalState;
    pc::DosTime now = pc::TheClock().Time();

    uint16_t slot = static_cast<uint16_t>((now.minute * 60 + now.second) / 5);
    if (slot != t.LastSlot) {
        t.LastSlot = slot;
        if (t.StatusLineOn) DrawStatusLine();
    }

    uint16_t minute = static_cast<uint16_t>(now.hour * 60 + now.minute);
    if (minute != t.LastMinute) {
        t.LastMinute = minute;
        MinuteTick();
    }

    if (!t.LocalMode && !CarrierDetect()) {
        t.LocalMode = true;
        pc::Halt(ExitCarrierLost);
    }
}

void MinuteTick() {
    TerminalStateRecord& t = TerminalState;
    --t.TimeLeft;
    if (t.StatusLineOn) DrawStatusLine();
    // An ending door (its farewell still going out) is not ended again.
    if (DoorEnding()) return;
    if (t.TimeLeft < 1) pc::Halt(ExitTimeUp);
    if (t.LocalMode || !t.KeyWaiting) return;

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

} // namespace kit
