#include "kit/state/terminalstate.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/statusline.h"
#include "kit/terminal/supervision.h"
#include "kit/terminal/timeslice.h"
#include "platform/keys.h"
#include "platform/textcon.h"

namespace kit {

namespace {

// KeyWaiting is true only while the wait runs its tick, also when the tick
// ends the program.
struct KeyWaitTick {
    KeyWaitTick() { TerminalState.KeyWaiting = true; }
    ~KeyWaitTick() { TerminalState.KeyWaiting = false; }
    KeyWaitTick(const KeyWaitTick&) = delete;
    KeyWaitTick& operator=(const KeyWaitTick&) = delete;
};

// An extended local key while the kit waits: status pages and Alt-D are
// acted on, every other one is dropped.
void ExtendedKey(uint8_t scan) {
    TerminalStateRecord& t = TerminalState;
    if (scan >= pc::ScanF1 && scan <= pc::ScanF10) {
        StatusPage(static_cast<uint8_t>(scan - pc::ScanF1 + 1));
    } else if (scan == pc::ScanAltD) {
        t.LocalDisplay = t.LocalMode ? true : !t.LocalDisplay;
        DrawStatusLine();
    }
}

} // namespace

char GetKey() {
    TerminalStateRecord& t = TerminalState;
    for (;;) {
        CheckStatus();
        t.InactivityLeft = t.InactivityLimit;
        bool localKey = false;
        for (;;) {
            {
                KeyWaitTick waiting;
                CheckStatus();
            }
            // The local keyboard comes first when both sides have a key. A
            // key that is already there is taken before the processor is
            // given away, so keys that arrive together (an ANSI cursor key,
            // fast typing) do not wait a time slice each.
            localKey = pc::KeyPressed();
            if (localKey || (!t.LocalMode && CharWaiting())) break;
            GiveUpTimeSlice();
        }
        if (localKey) {
            char ch = pc::ReadKey();
            if (ch != 0) return ch;
            ExtendedKey(static_cast<uint8_t>(pc::ReadKey()));
            continue;
        }
        CheckStatus();
        return ReceiveChar(t.ComPort);
    }
}

} // namespace kit
