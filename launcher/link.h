// The caller's link for the door from the drop file: the port DORINFO1.DEF
// names and the VEX_FOSSIL value that answers it.
#pragma once
#include "launcher/dropfile.h"
#include "launcher/hostos.h"
#include "launcher/settings.h"

#include <string>

namespace launcher {

struct LinkChoice {
    bool ok = false;
    std::string port;   // "COM0" (a local log-on) or "COM1"
    std::string fossil; // the VEX_FOSSIL value
    std::string error;
};

// A local log-on gets COM0 and no link; a telnet socket handle N becomes
// "fd:N,telnet"; a serial handle the device it is open on (or fd:N); a
// DOOR.SYS caller on a port the setting's doorsys-link; with the setting's
// stdio every caller on a line is on the standard streams. Descriptors
// must be open in this process.
LinkChoice ChooseLink(const DropFacts& facts, const Settings& settings,
                      const Descriptors& descriptors);

} // namespace launcher
