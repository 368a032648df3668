// FTN addresses: zone:net/node.point, as packets, messages and the mailer's
// outbound name a system, and the net/node form of SEEN-BY and PATH lines.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ftn {

struct Address {
    uint16_t zone = 0, net = 0, node = 0, point = 0;
    friend bool operator==(const Address&, const Address&) = default;
};

// "zone:net/node", "zone:net/node.point", each with an optional "@domain"
// (not kept); nullopt for anything else, a number above 65535 included.
std::optional<Address> ParseAddress(std::string_view text);

// "zone:net/node" for a node, "zone:net/node.point" for a point.
std::string FormatAddress(const Address& a);

// The node a point belongs to (the address itself for a node).
Address BossOf(const Address& a);

// "net/node ..." as a SEEN-BY or PATH line lists them: a net is written
// once and the nodes after it alone while it stays the same.
std::string Format2DList(const std::vector<Address>& list);

// Reads such a list ("1/100 200 2/5"); words that are no address are left
// out. The zone and point of what it gives are 0.
std::vector<Address> Parse2DList(std::string_view text);

} // namespace ftn
