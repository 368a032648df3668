#include "kit/state/doorstate.h"
#include "kit/terminal/supervision.h"
#include "platform/runtime.h"
#include "platform/textcon.h"

namespace kit {

namespace {
pc::ExitProcType previousExitProc = nullptr;
bool ending = false;
} // namespace

bool DoorEnding() {
    return ending;
}

void KitExitProc() {
    ending = true;
    pc::ExitProc = previousExitProc;
    pc::TextColor(7);
    pc::TextBackground(0);
    if (DoorState.ExitHook) DoorState.ExitHook();
}

void InstallKitExitProc() {
    ending = false;
    previousExitProc = pc::ExitProc;
    pc::ExitProc = KitExitProc;
}

} // namespace kit
