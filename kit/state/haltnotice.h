// A halting message (a file the door needs is missing, cannot be opened or
// has the wrong size) is shown on the local screen by whoever halts; the
// door sets HaltNotice to tell it where else it must be read: to the caller,
// and on a node without a screen to standard error and the system log.
#pragma once
#include <string>

namespace kit {

extern void (*HaltNotice)(const std::string& message);

// Runs HaltNotice once, when it is set.
void NoticeHalt(const std::string& message);

} // namespace kit
