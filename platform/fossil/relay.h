// Handing the caller's line to a child program that talks to the caller (a
// transfer protocol, a chat program) while the driver stays active.
//
// What the door queued goes out first, so the caller sees it before the
// child's first byte. A plain link is then given to the child as it is: its
// descriptors become the child's standard input and output. A telnet or
// UTF-8 link is relayed: the child gets one end of a socket pair, and while
// it runs the driver moves the bytes between that and the link in binary,
// with the telnet layer still at work (byte 255 doubled going out, commands
// and negotiation removed coming in, binary transmission asked of the
// client) and no character translation. A caller who goes meanwhile ends the
// child's streams (end of file, broken pipe), and the door finds the carrier
// gone afterwards as usual.
#pragma once
#include "platform/runtime/dos.h"

#include <cstdint>

namespace pc {

// Sets streams.in and streams.out (and streams.pump for a relay) for a child
// that talks to the caller on port. False for a port without a link
// (streams unchanged).
bool FossilHandOver(uint8_t port, ChildStreams& streams);
// After the child: ends the relay and closes its descriptors.
void FossilTakeBack();

} // namespace pc
