#include "kit/terminal/timeslice.h"

#include "kit/state/detectedmachine.h"
#include "kit/state/doorstate.h"
#include "platform/pc/intr.h"

namespace kit {

void GiveUpTimeSlice() {
    pc::Registers r;
    if (DoorState.DESQviewPresent) {
        r.ax = 0x1000;
        pc::Intr(0x15, r);
    } else if (DetectedMachine.DosMajor > 4) {
        r.ax = 0x1680;
        pc::Intr(0x2F, r);
    }
}

} // namespace kit
