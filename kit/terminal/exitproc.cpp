#include "kit/state/doorstate.h"
#include "kit/terminal/supervision.h"
#include "platform/runtime.h"
#include "platform/textcon.h"

namespace kit {

namespace {
pc::ExitProcType previousExitProc = nullptr;
} // namespace

void KitExitProc() {
    pc::ExitProc = previousExitProc;
    pc::TextColor(7);
    pc::TextBackground(0);
    if (DoorState.ExitHook) DoorState.ExitHook();
}

void InstallKitExitProc() {
    previousExitProc = pc::ExitProc;
    pc::ExitProc = KitExitProc;
}

} // namespace kit
