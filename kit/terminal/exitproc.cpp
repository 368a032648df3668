#include "kit/state/doorstate.h"
#include "kit/terminal/supervision.h"
#include "platform/display/textcon.h"
#include "platform/runtime/runtime.h"

namespace kit {

namespace {
pc::ExitProcType previousExitProc = nullptr;
bool ending = false;
} // namespace

bool DoorEnding() {
    return ending;
}

void KitExitProc() {
    // The door's exit hook may end with a halt of its own (a hang-up): the
    // flag goes down however the procedure is left.
    struct Ending {
        Ending() { ending = true; }
        ~Ending() { ending = false; }
    } scope;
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
