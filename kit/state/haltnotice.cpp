#include "kit/state/haltnotice.h"

namespace kit {

void (*HaltNotice)(const std::string& message) = nullptr;

void NoticeHalt(const std::string& message) {
    void (*notice)(const std::string&) = HaltNotice;
    HaltNotice = nullptr; // a halt inside the notice does not come back here
    if (notice) notice(message);
}

} // namespace kit
