#include "console/readdoorkey.h"

#include "console/callerkeys.h"
#include "console/cdplayer.h"
#include "console/consolestate.h"
#include "console/hotkeys.h"
#include "console/statuspage.h"
#include "console/stuffkeys.h"
#include "directvideo/directvideo.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/keywait.h"
#include "kit/terminal/supervision.h"
#include "platform/display/textcon.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/keys.h"

#include <algorithm>

namespace console {

namespace {

// Every pass of the wait redraws the status page and hands a pending restart
// to the keyboard buffer.
void EachWaitPass() {
    if (SysopPage >= 1 && SysopPage <= LastStatusPage)
        ShowStatusPage(static_cast<uint8_t>(SysopPage));
    if (SysopPage == CdPage) ShowCdPage(); // asks the drive for its position
    if (RestartPending) StuffKeys(std::string_view(&pc::KeyEsc, 1));
}

// The door's wait looks before it ticks: a key that is already there is taken
// without a tick. The time slice it gives away ends at a key, a caller's byte
// or the next clock deadline (at most a short slice, so the page's clock never
// lags).
constexpr kit::KeyWait DoorKeyWait{.order = kit::KeyWaitOrder::LookThenTick,
                                   .localKeyWaiting = dv::DosKeyWaiting,
                                   .eachPass = EachWaitPass};

char ReadLocalKey(bool& extended) {
    char key = pc::ReadKey();
    if (key == 0) {
        key = pc::ReadKey();
        extended = true;
    }
    return key;
}

// The caller's next byte of a key, when it comes within EscapeWaitMs. The
// wait keeps watching the carrier.
bool NextByteOfKey(char& byte) {
    pc::Clock& clock = pc::TheClock();
    const int64_t until = clock.MonotonicMs() + EscapeWaitMs;
    while (!kit::CharWaiting()) {
        const int64_t left = until - clock.MonotonicMs();
        if (left <= 0) return false;
        kit::CheckStatus();
        pc::Idle(static_cast<int>(std::min<int64_t>(left, pc::IdleSliceMs)));
    }
    byte = kit::ReceiveChar(kit::TerminalState.ComPort);
    return true;
}

bool lastFromCaller = false;

} // namespace

bool LastKeyFromCaller() {
    return lastFromCaller;
}

char ReadCallerKey(bool& extended) {
    return DecodeCallerKey(kit::GetKey(), NextByteOfKey, extended);
}

char ReadDoorKey(bool& extended) {
    // Child programs that hotkeys start (shell, sysop commands, chat, send
    // file) change back to the directory this call began in.
    extended = false;
    lastFromCaller = kit::WaitForKey(DoorKeyWait) == kit::KeySide::Caller;
    if (lastFromCaller) return ReadCallerKey(extended);
    // Only the sysop's keyboard has hotkeys: a caller's PgUp gives no time.
    char key = ReadLocalKey(extended);
    if (extended) SysopHotkey(static_cast<uint8_t>(key));
    return key;
}

} // namespace console
