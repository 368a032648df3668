// Where a halting message of the door is read besides the local screen: the
// caller gets one line saying the door is not available before the line
// closes, and on a node without a screen the sysop finds the message on
// standard error (unless that is the caller's line) and in the system log.
#pragma once
#include <string>

namespace liner {

void TellTheHalt(const std::string& message);

// Makes TellTheHalt the kit's HaltNotice.
void InstallHaltNotice();

} // namespace liner
