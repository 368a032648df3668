// Waiting a number of milliseconds on the platform clock. The processor is
// given away while waiting; on a test clock the wait advances the clock.
#pragma once

namespace kit {

void Delay(int ms);

} // namespace kit
