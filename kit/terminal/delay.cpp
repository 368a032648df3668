#include "kit/terminal/delay.h"

#include "platform/pc/idle.h"

namespace kit {

void Delay(int ms) {
    pc::IdleSleep(ms);
}

} // namespace kit
