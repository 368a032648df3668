// A refusal of the launcher: why it will not run the door, told where the
// sysop and the caller can see it. A host may run the launcher on the
// caller's own line (a pseudo-terminal or socket it redraws at once), so
// the reason also goes to the system log, and the caller is told in one
// line that the door cannot start, without the details.
#pragma once
#include "launcher/dropfile.h"
#include "launcher/hostos.h"
#include "launcher/settings.h"

#include <string>

namespace launcher {

// The line the caller gets (ASCII, with its line ends).
extern const char* const CallerRefusalLine;
// How long the caller has to read it before the host takes the line back.
constexpr int CallerRefusalPauseMs = 2000;

// The caller's line as far as the launcher knows it, or -1: the standard
// output with --stdio (settings.stdio) or a DOOR.SYS caller on the setting's
// stdio or fd:N link; a DOOR32.SYS handle that is open, else the standard
// output when that is a terminal or a socket (where hosts that write the
// handle -1 have the caller); none for a local log-on, whose caller is the
// sysop at the launcher's terminal. drop and settings are what has been
// read so far (null: not yet).
int CallerLine(bool stdio, const DropResult* drop, const Settings* settings,
               const Descriptors& descriptors);

// Tells a refusal: "vexline-launch: " and the reason to the system log,
// and to standard error unless that is the caller's line (callerFd);
// CallerRefusalLine to the caller's line, then a pause. details (the
// usage text) go to standard error after the reason, under the same rule.
void Refuse(const std::string& reason, int callerFd, const Descriptors& descriptors,
            Reporting& report, const std::string& details = {});

} // namespace launcher
