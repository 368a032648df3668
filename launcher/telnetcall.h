// One caller of the stand-alone telnet node (vexline-launch --telnet-node
// TEMPLATE, started by vexline-telnet-node for each connection): the caller
// is on the standard streams as a telnet connection.
//
//  1. The door and the launcher's setting, as for a drop file; the
//     template (made by vexline-mknode --ra . --port COM1) must hold
//     DORINFO1.DEF, EXITINFO.BBS and CONFIG.RA.
//  2. A node number of its own while the call lasts: the lowest one no
//     other call of this user holds (a lock in the run directory's
//     telnet/ folder, beside the doors' share sockets).
//  3. The caller's address (the connection, REMOTE_ADDR, SOCAT_PEERADDR):
//     with the setting's telnet-line-interval, one call at a time from an
//     address, and none within the interval after one that left a line on
//     the wall.
//  4. The caller's handle, asked on the line (telnetnode.h's rules; one
//     call at a time with a handle).
//  5. A node directory of its own (in $RUNTIME_DIRECTORY, else $TMPDIR or
//     /tmp): the template with the caller's handle as name and handle;
//     the door runs there, supervised (hostos.h, SuperviseDoor), and the
//     directory goes at every end of the call.
//
// It ends with the door's exit code; 0 for a caller who left before the
// door (hung up, no handle, refused by the address rule), 20 when the node
// cannot serve (told as every refusal of the launcher).
#pragma once
#include "launcher/arguments.h"

#include <string>

namespace launcher {

// installedDoor: where an installed door is, relative to the launcher's own
// directory (FindDoor).
int RunTelnetCall(const Arguments& args, const std::string& installedDoor);

} // namespace launcher
