// vexline-ftn.txt, next to vexline.cfg: how the wall joins an FTN data echo.
// Without the file the wall stays this BBS's own.
//
//   address = 21:1/100.1       the door's own address: a point of this BBS, or an AKA
//   uplink = 21:1/100          the node its packets are addressed to (default: the
//                              address's boss, the BBS itself)
//   password = SECRET          the packet password the tosser (or uplink) has for it
//   bbs = Alpha BBS            this BBS's name, on every line that goes out
//   area = FSX_DAT             the echo's tag
//
//   inbound = DIR              lines go out as packets into the tosser's inbound
//   outbound = DIR             or, with binkd and no tosser, into binkd's outbound
//   outbound-zone = 21         for the uplink (the zone of binkd's domain line;
//   flavour = normal           default: the uplink's); normal, crash, direct or hold
//
//   pickup = DIR               lines come in from the tosser's outbound, where the
//   pickup-zone = 21           point's mail waits for it (default zone: the address's)
//   packets = DIR              and/or from a directory the packets for the door go to
//
//   hourly-limit = 10          lines shown per BBS and hour (0, the default: no limit)
//   import-at-start = yes      the door takes in what arrived when a caller comes
//
// "#" begins a comment. The file holds the packet password: it should be
// readable by the door's account and nobody else (mode 0640 or 0600).
#pragma once
#include "ftn/address.h"
#include "ftn/oneliner.h"
#include "ftn/outbound.h"

#include <cstdint>
#include <string>
#include <vector>

namespace echo {

constexpr const char* EchoSettingsFileName = "vexline-ftn.txt";

struct EchoSettings {
    ftn::Station station; // area, address, BBS name
    ftn::Address uplink;
    std::string password;
    std::string inbound;                         // going out: the tosser's inbound
    std::string outbound;                        // or the mailer's outbound
    uint16_t outboundZone = 0;                   // 0: the uplink's zone
    ftn::Flavour flavour = ftn::Flavour::Normal; //
    std::string pickup;                          // coming in: the tosser's outbound
    uint16_t pickupZone = 0;                     // 0: the address's zone
    std::string packets;                         // and/or a directory of packets
    int hourlyLimit = 0;
    bool importAtStart = true;

    bool SendsLines() const { return !inbound.empty() || !outbound.empty(); }
    bool TakesLines() const { return !pickup.empty() || !packets.empty(); }
};

struct SettingsRead {
    bool present = false;              // the file is there
    bool usable = false;               // and says enough to join the echo
    std::vector<std::string> problems; // what is wrong with it, a line each
};

// Reads the settings from path.
SettingsRead ReadEchoSettings(const std::string& path, EchoSettings& settings);

// How the packets of a line leave, as the settings say.
ftn::Handing HandingOf(const EchoSettings& settings);

} // namespace echo
