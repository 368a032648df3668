// The two binary records of an FTN packet, as they lie in the file: the
// packet header (a Type 2+ header of 58 bytes with its capability word) and
// the fixed start of every packed message. Integers are little-endian.
//
// A packet is the header, the packed messages one after the other, and two
// zero bytes. A packed message is its fixed start, then four strings each
// ended by a zero byte: to (at most 35 characters), from (35), subject (71)
// and the text (no limit).
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

namespace ftn {

static_assert(std::endian::native == std::endian::little,
              "the records are read and written as they lie in memory");

#pragma pack(push, 1)
struct PacketHeader {
    uint16_t origNode, destNode;
    uint16_t year;  // e.g. 2026
    uint16_t month; // 0..11
    uint16_t day;   // 1..31
    uint16_t hour, minute, second;
    uint16_t baud;       // 0
    uint16_t packetType; // 2
    uint16_t origNet;    // 0xFFFF from a point, whose boss's net is in auxNet
    uint16_t destNet;
    uint8_t productCodeLow, revisionMajor;
    char password[8]; // padded with zero bytes, not ended by one when 8 long
    uint16_t qOrigZone, qDestZone;
    uint16_t auxNet;
    uint16_t capabilityCopy; // the capability word with its two bytes swapped
    uint8_t productCodeHigh, revisionMinor;
    uint16_t capability; // bit 0: Type 2+
    uint16_t origZone, destZone, origPoint, destPoint;
    uint8_t productData[4];
};

struct PackedMessageHeader {
    uint16_t messageType; // 2
    uint16_t origNode, destNode, origNet, destNet;
    uint16_t attribute, cost;
    char dateTime[20]; // "DD Mon YY  HH:MM:SS" and a zero byte
};
#pragma pack(pop)

static_assert(sizeof(PacketHeader) == 58);
static_assert(offsetof(PacketHeader, packetType) == 18);
static_assert(offsetof(PacketHeader, password) == 26);
static_assert(offsetof(PacketHeader, qOrigZone) == 34);
static_assert(offsetof(PacketHeader, auxNet) == 38);
static_assert(offsetof(PacketHeader, capabilityCopy) == 40);
static_assert(offsetof(PacketHeader, capability) == 44);
static_assert(offsetof(PacketHeader, origZone) == 46);
static_assert(offsetof(PacketHeader, origPoint) == 50);
static_assert(offsetof(PacketHeader, productData) == 54);
static_assert(sizeof(PackedMessageHeader) == 34);
static_assert(offsetof(PackedMessageHeader, attribute) == 10);
static_assert(offsetof(PackedMessageHeader, dateTime) == 14);

constexpr uint16_t PacketTypeTwo = 2;
constexpr uint16_t PackedMessageType = 2;
constexpr uint16_t CapabilityTypeTwoPlus = 0x0001;
constexpr size_t MaxToLength = 35, MaxFromLength = 35, MaxSubjectLength = 71;
constexpr size_t MaxPasswordLength = 8;
// The product code of a program the FTSC has given none.
constexpr uint8_t UnlistedProductCode = 0xFE;

} // namespace ftn
