#include "kit/terminal/keywait.h"

#include "kit/state/terminalstate.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/supervision.h"
#include "kit/terminal/timeslice.h"

namespace kit {

namespace {

// KeyWaiting raised for one tick, lowered again also when the tick ends the
// program.
void TickAlone() {
    const RaisedKeyWaiting waiting;
    CheckStatus();
}

// The local keyboard first; the caller's side is asked only when the sysop
// has no key (CharWaiting asks no driver in local mode).
bool KeyThere(const KeyWait& wait, KeySide& side) {
    if (wait.localKeyWaiting()) {
        side = KeySide::Local;
        return true;
    }
    if (CharWaiting()) {
        side = KeySide::Caller;
        return true;
    }
    return false;
}

} // namespace

RaisedKeyWaiting::RaisedKeyWaiting() {
    TerminalState.KeyWaiting = true;
}
RaisedKeyWaiting::~RaisedKeyWaiting() {
    TerminalState.KeyWaiting = false;
}

KeySide WaitForKey(const KeyWait& wait) {
    TerminalStateRecord& t = TerminalState;
    RestartInactivity();
    KeySide side = KeySide::Local;
    for (;;) {
        if (wait.eachPass) wait.eachPass();
        if (wait.order == KeyWaitOrder::TickThenLook) TickAlone();
        // A key that is already there is taken before the processor is given
        // away, so keys that arrive together (an ANSI cursor key, fast
        // typing) do not wait a time slice each.
        if (KeyThere(wait, side)) break;
        if (wait.order == KeyWaitOrder::LookThenTick) {
            t.KeyWaiting = true;
            CheckStatus();
        }
        GiveUpTimeSlice();
    }
    t.KeyWaiting = false;
    return side;
}

} // namespace kit
