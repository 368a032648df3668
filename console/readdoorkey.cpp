#include "console/readdoorkey.h"

#include "console/cdplayer.h"
#include "console/consolestate.h"
#include "console/hotkeys.h"
#include "console/statuspage.h"
#include "console/stuffkeys.h"
#include "directvideo/directvideo.h"
#include "kit/terminal/delay.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/keywait.h"
#include "kit/terminal/supervision.h"
#include "platform/keys.h"
#include "platform/textcon.h"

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

char ReadCallerKey(bool& extended) {
    char key = kit::GetKey();
    if (key == pc::KeyEsc) {
        kit::Delay(EscapeWaitMs);
        if (kit::CharWaiting() || dv::DosKeyWaiting()) key = SwallowedEscKey;
    } else if (key == '[') {
        key = kit::GetKey();
        uint8_t code;
        if (CallerCursorKey(key, code)) {
            key = static_cast<char>(code);
            extended = true;
        }
    }
    return key;
}

} // namespace

bool CallerCursorKey(char letter, uint8_t& code) {
    switch (letter) {
    case 'A': code = pc::ScanUp; return true;
    case 'B': code = pc::ScanDown; return true;
    case 'C': code = pc::ScanRight; return true;
    case 'D': code = pc::ScanLeft; return true;
    default: return false;
    }
}

char ReadDoorKey(bool& extended) {
    // Child programs that hotkeys start (shell, sysop commands, chat, send
    // file) change back to the directory this call began in.
    extended = false;
    bool local = kit::WaitForKey(DoorKeyWait) == kit::KeySide::Local;
    char key = local ? ReadLocalKey(extended) : ReadCallerKey(extended);
    if (extended) SysopHotkey(static_cast<uint8_t>(key));
    return key;
}

} // namespace console
