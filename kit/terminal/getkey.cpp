#include "kit/state/terminalstate.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/keywait.h"
#include "kit/terminal/statusline.h"
#include "kit/terminal/supervision.h"
#include "platform/display/textcon.h"
#include "platform/pc/keys.h"

namespace kit {

namespace {

// GetKey's wait: the BIOS keyboard test, a tick before every look.
constexpr KeyWait KitKeyWait{.order = KeyWaitOrder::TickThenLook,
                             .localKeyWaiting = pc::KeyPressed};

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
    for (;;) {
        CheckStatus();
        if (WaitForKey(KitKeyWait) == KeySide::Local) {
            char ch = pc::ReadKey();
            if (ch != 0) return ch;
            ExtendedKey(static_cast<uint8_t>(pc::ReadKey()));
            continue;
        }
        CheckStatus();
        return ReceiveChar(TerminalState.ComPort);
    }
}

} // namespace kit
