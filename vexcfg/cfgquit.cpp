#include "vexcfg/cfgquit.h"

#include "platform/display/textcon.h"
#include "platform/runtime/runtime.h"
#include "vexcfg/cfgfile.h"
#include "vexcfg/cfgmain.h"

#include <cstdint>

namespace vexcfg {

const char* const ClosingLines[3] = {
    "\xFE vexcfg " VEXCFG_VERSION ", the configuration editor of vexline",
    "\xFE vexline: a one-liner wall for your callers, in every colour they like",
    "\xFE Run vexcfg in the door's directory: vexline reads its vexline.cfg there",
};

void SaveAndQuit() {
    WriteConfig();
    RestoreStartCursor();
    pc::TextBackground(0);
    pc::ClrScr();
    const uint8_t colors[3] = {11, 10, 3};
    for (int i = 0; i < 3; ++i) {
        pc::TextColor(colors[i]);
        pc::ConWriteLn(ClosingLines[i]);
    }
    pc::ConWriteLn();
    pc::Halt(pc::ExitNormal);
}

} // namespace vexcfg
