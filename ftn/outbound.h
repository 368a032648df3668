// Handing a packet on. The door never talks to the network itself: it
// writes its packet into the directory the BBS's tosser reads (its
// inbound), or, on a system with a mailer and no tosser, into the mailer's
// outbound for the uplink (the BinkleyTerm style outbound that binkd reads).
#pragma once
#include "ftn/address.h"

#include <functional>
#include <string>
#include <string_view>

namespace ftn {

enum class Handed : uint8_t {
    Written, // the packet is there under its final name
    Busy,    // the mailer held the uplink's busy flag for the whole wait
    Failed,  // it could not be written (error says why)
};

struct HandResult {
    Handed outcome = Handed::Failed;
    std::string path; // the packet's file, when written
    int error = 0;    // errno of a failure
};

// Writes the packet into dir as 8 hexadecimal digits and ".pkt": under a
// temporary name first, so a tosser never sees half a packet; a name that
// is taken is never overwritten (the next free one is used).
HandResult WritePacketInto(const std::string& dir, std::string_view packet);

// How urgently the mailer sends: the letter of the flow file's name.
enum class Flavour : char { Normal = 'f', Crash = 'c', Direct = 'd', Hold = 'h' };

struct BsoTarget {
    std::string outbound;     // the outbound of the default zone (binkd's domain line)
    uint16_t defaultZone = 0; // its zone; other zones go to outbound.zzz (hexadecimal)
    Address uplink;
    Flavour flavour = Flavour::Normal;
};

// The file names of a node in the outbound, without their extension:
// outbound[.zzz]/nnnnffff, or for a point outbound[.zzz]/nnnnffff.pnt/0000pppp.
std::string BsoBaseName(const std::string& outbound, uint16_t defaultZone, const Address& node);

// Writes the packet into the uplink's outbound directory and lists it in
// the uplink's flow file (the mailer removes it once sent), holding the
// uplink's busy flag (.bsy) while it does, as every program that changes a
// node's outbound must. When the flag is taken it tries again for up to
// waitMs, running eachStep (when given) between tries.
HandResult WritePacketToBso(const BsoTarget& target, std::string_view packet, int waitMs,
                            const std::function<void()>& eachStep);

// Where and how a system hands its packets on: into the tosser's inbound
// when inbound is set, else into the mailer's outbound for bso.uplink.
struct Handing {
    Address from;         // the packets' origin: the door's address
    Address to;           // their destination: the node of the tosser, or the uplink
    std::string password; // the packet password
    std::string inbound;
    BsoTarget bso;
};

// One message in a packet of its own, made at utcSeconds (local time
// offsetMinutes ahead of UTC), handed on as the handing says.
struct Message;
HandResult HandMessage(const Handing& handing, const Message& message, int64_t utcSeconds,
                       int offsetMinutes, int waitMs, const std::function<void()>& eachStep);

} // namespace ftn
