// Releasing the processor to a multitasker while the door waits: DESQview's
// pause under DESQview, otherwise (DOS 5 and later) the multiplex
// interrupt's release-time-slice call. On this platform both block briefly
// in the idle wait, so a waiting door uses next to no processor time.
#pragma once

namespace kit {

void GiveUpTimeSlice();

} // namespace kit
