#include "platform/startup.h"

#include "platform/bios.h"
#include "platform/textcon.h"

namespace pc {

void StartPc(const DisplayChoice& display) {
    InstallPcServices();
    StartDisplay(display);
    InitTextConsole();
    // Long console output reaches the sysop's terminal at a bounded rate.
    SetOutputHook(MaybeRender);
}

} // namespace pc
