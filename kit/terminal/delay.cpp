#include "kit/terminal/delay.h"

#include "platform/clock.h"
#include "platform/idle.h"

#include <algorithm>

namespace kit {

void Delay(int ms) {
    pc::Clock& clock = pc::TheClock();
    const int64_t until = clock.MonotonicMs() + std::max(ms, 0);
    for (;;) {
        int64_t now = clock.MonotonicMs();
        if (now >= until) return;
        int slice = static_cast<int>(std::min<int64_t>(until - now, pc::IdleSliceMs));
        pc::Idle(slice);
        // A test clock stands still while some descriptor has input pending;
        // the wait must still come to its end.
        if (clock.IsFake() && clock.MonotonicMs() == now) clock.Pass(slice);
    }
}

} // namespace kit
