// Reading the packets that arrive for the door: the wall's messages out of
// a packet, the packets of a directory (a setting names it), and the
// packets the BBS's tosser leaves for the door's point address in the
// mailer's outbound (the way a point's mail waits for it).
//
// A packet whose messages were taken is removed. A bad packet (damaged,
// with the wrong password, for another address) is renamed to .bad, as the
// tossers do, and named in the log; the messages before its damage are
// still taken, unless it failed the password or the address.
#pragma once
#include "ftn/address.h"
#include "ftn/oneliner.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ftn {

struct ReadOptions {
    std::string area = std::string(DefaultArea);
    std::string password; // the packets' password (any case); "" takes any
    // The door's own address: packets for another address are bad, and the
    // door's own lines coming back are left out.
    std::optional<Address> ourAddress;
    size_t maxPacketBytes = 16u << 20;
};

struct PacketRead {
    std::vector<WallMessage> messages; // in the packet's order, each MSGID once
    int others = 0;                    // messages that are not the wall's, or are its own
    std::string fault;                 // "" for a good packet, else why it is bad
};

// The wall's messages in a packet's bytes.
PacketRead ReadWallPacket(std::string_view bytes, const ReadOptions& options);

// Gets each packet's messages; true when they are taken (stored), so the
// packet can go; false leaves the packet for the next time.
using TakeMessages = std::function<bool(const std::vector<WallMessage>&)>;
using LogLine = std::function<void(const std::string&)>;

struct ReadTotals {
    int packets = 0;  // packets read
    int bad = 0;      // of them renamed .bad
    int left = 0;     // left where they were (not taken)
    int messages = 0; // the wall's messages given
    ReadTotals& operator+=(const ReadTotals& o);
};

// One packet file.
ReadTotals ReadPacketFile(const std::string& path, const ReadOptions& options,
                          const TakeMessages& take, const LogLine& log);

// Every *.pkt of the directory (any case), in the order of their names.
ReadTotals ReadPacketDirectory(const std::string& dir, const ReadOptions& options,
                               const TakeMessages& take, const LogLine& log);

// The packets waiting for ourAddress (options.ourAddress) in the outbound:
// those its flow files list and its netmail packets (.out and its
// flavours). Holds the address's busy flag meanwhile; with the flag taken
// by another program nothing is read this time.
ReadTotals PickUpFromOutbound(const std::string& outbound, uint16_t defaultZone,
                              const ReadOptions& options, const TakeMessages& take,
                              const LogLine& log);

} // namespace ftn
