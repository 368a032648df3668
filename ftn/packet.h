// FTN packets in memory: what a packet's header says, its packed messages,
// the bytes of a packet made from them, and the reading of a packet from
// bytes that may be anything. The records themselves are in packetformat.h.
#pragma once
#include "ftn/address.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ftn {

struct PacketInfo {
    Address orig, dest;
    std::string password; // at most 8 characters
    // When the packet was made, as its writer's clock showed it.
    uint16_t year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool typeTwoPlus = false; // the header carried a valid capability word
};

// One packed message. The strings hold the bytes as they are; a reader
// cleans what it takes from them.
struct Message {
    Address orig, dest; // net and node only: a packed message has no zone or point
    uint16_t attribute = 0, cost = 0;
    std::string dateTime; // at most 19 characters
    std::string to, from, subject, text;
};

// The bytes of a Type 2+ packet holding the messages. Strings longer than
// their fields are cut; zero bytes inside them are dropped.
std::string EncodePacket(const PacketInfo& info, const std::vector<Message>& messages);

// What stopped the reading of a packet before its proper end.
enum class PacketFault : uint8_t {
    None,
    ShortHeader,    // fewer than 58 bytes
    NotTypeTwo,     // the header's packet type is not 2
    DamagedMessage, // a message's type is not 2, or a string runs past its field
    Truncated,      // the file ends inside a message or before the two zero bytes
};
std::string_view FaultText(PacketFault fault);

struct ReadPacket {
    PacketInfo info;
    std::vector<Message> messages; // every whole message before a fault
    PacketFault fault = PacketFault::None;
    size_t faultAt = 0; // the offset where the reading stopped
};

// Reads a packet. Never reads past the bytes given, whatever they hold.
ReadPacket DecodePacket(std::string_view bytes);

} // namespace ftn
