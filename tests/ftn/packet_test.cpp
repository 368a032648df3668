// Packets made and read: the header of a point's packet, messages of every
// size, and packets cut or damaged anywhere.
#include "ftn/packet.h"
#include "ftn/packetformat.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using ftn::Address;
using ftn::PacketFault;

ftn::PacketInfo PointInfo() {
    ftn::PacketInfo info;
    info.orig = {21, 1, 100, 1};
    info.dest = {21, 1, 100, 0};
    info.password = "SECRET";
    info.year = 2026;
    info.month = 12;
    info.day = 23;
    info.hour = 13;
    info.minute = 5;
    info.second = 9;
    return info;
}

ftn::Message Sample(const std::string& text) {
    ftn::Message m;
    m.orig = {0, 1, 100, 0};
    m.dest = {0, 1, 200, 0};
    m.dateTime = "23 Dec 26  13:05:09";
    m.to = "IBBS1LINE";
    m.from = "Joe Caller";
    m.subject = "InterBBS Oneliner";
    m.text = text;
    return m;
}

ftn::PacketHeader HeaderOf(const std::string& bytes) {
    ftn::PacketHeader h;
    std::memcpy(&h, bytes.data(), sizeof h);
    return h;
}

TEST(FtnPacket, APointsHeaderIsTypeTwoPlusAndReadsBack) {
    const std::string bytes = ftn::EncodePacket(PointInfo(), {Sample("one\r")});
    const ftn::PacketHeader h = HeaderOf(bytes);
    EXPECT_EQ(h.packetType, 2);
    EXPECT_EQ(h.origNet, 0xFFFF); // a point: its boss's net is in auxNet
    EXPECT_EQ(h.auxNet, 1);
    EXPECT_EQ(h.origPoint, 1);
    EXPECT_EQ(h.capability, 0x0001);
    EXPECT_EQ(h.capabilityCopy, 0x0100);
    EXPECT_EQ(h.month, 11); // months count from 0
    EXPECT_EQ(std::string(h.password, 6), "SECRET");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string(2, '\0'));

    const ftn::ReadPacket r = ftn::DecodePacket(bytes);
    EXPECT_EQ(r.fault, PacketFault::None);
    EXPECT_TRUE(r.info.typeTwoPlus);
    EXPECT_EQ(r.info.orig, (Address{21, 1, 100, 1}));
    EXPECT_EQ(r.info.dest, (Address{21, 1, 100, 0}));
    EXPECT_EQ(r.info.password, "SECRET");
    EXPECT_EQ(r.info.month, 12);
    EXPECT_EQ(r.info.second, 9);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].to, "IBBS1LINE");
    EXPECT_EQ(r.messages[0].from, "Joe Caller");
    EXPECT_EQ(r.messages[0].subject, "InterBBS Oneliner");
    EXPECT_EQ(r.messages[0].dateTime, "23 Dec 26  13:05:09");
    EXPECT_EQ(r.messages[0].text, "one\r");
    EXPECT_EQ(r.messages[0].dest, (Address{0, 1, 200, 0}));
}

TEST(FtnPacket, HeadersOfOtherWritersGiveTheRightAddresses) {
    std::string bytes = ftn::EncodePacket(PointInfo(), {});
    ftn::PacketHeader h = HeaderOf(bytes);
    // A point's packet with its net in origNet (as some tossers write it).
    h.origNet = 1;
    h.auxNet = 0;
    std::memcpy(bytes.data(), &h, sizeof h);
    EXPECT_EQ(ftn::DecodePacket(bytes).info.orig, (Address{21, 1, 100, 1}));
    // A plain type 2 header: no capability word, so no points and the
    // zones of the older place.
    std::memset(reinterpret_cast<char*>(&h) + 38, 0, 20);
    h.qOrigZone = 3;
    std::memcpy(bytes.data(), &h, sizeof h);
    const ftn::ReadPacket old = ftn::DecodePacket(bytes);
    EXPECT_FALSE(old.info.typeTwoPlus);
    EXPECT_EQ(old.info.orig, (Address{3, 1, 100, 0}));
}

TEST(FtnPacket, FieldsAreCutToTheirRoomAndLoseTheirZeroBytes) {
    ftn::Message m = Sample(std::string("a\0b", 3));
    m.to = std::string(50, 'T');
    m.from = std::string(50, 'F');
    m.subject = std::string(100, 'S');
    m.dateTime = "far too long a date and time text";
    ftn::PacketInfo info = PointInfo();
    info.password = "MUCHTOOLONG";
    const ftn::ReadPacket r = ftn::DecodePacket(ftn::EncodePacket(info, {m}));
    ASSERT_EQ(r.fault, PacketFault::None);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].to, std::string(35, 'T'));
    EXPECT_EQ(r.messages[0].from, std::string(35, 'F'));
    EXPECT_EQ(r.messages[0].subject, std::string(71, 'S'));
    EXPECT_EQ(r.messages[0].dateTime.size(), 19u);
    EXPECT_EQ(r.messages[0].text, "ab");
    EXPECT_EQ(r.info.password, "MUCHTOOL");
}

TEST(FtnPacket, AThousandMessagesAndAMegabyteBodyReadWhole) {
    std::vector<ftn::Message> many(1000, Sample("line\r"));
    many.push_back(Sample(std::string(1 << 20, 'x')));
    const ftn::ReadPacket r = ftn::DecodePacket(ftn::EncodePacket(PointInfo(), many));
    EXPECT_EQ(r.fault, PacketFault::None);
    ASSERT_EQ(r.messages.size(), 1001u);
    EXPECT_EQ(r.messages.back().text.size(), size_t{1} << 20);
}

// Every way a packet can end early or hold something else: the fault, and
// how many whole messages come before it.
TEST(FtnPacket, DamagedPacketsStopAtTheDamageAndKeepWhatCameBefore) {
    const std::string good =
        ftn::EncodePacket(PointInfo(), {Sample("first\r"), Sample("second\r")});
    const size_t header = sizeof(ftn::PacketHeader);
    // The second message: its header and three strings before its text.
    const size_t second = good.find("second") - (sizeof(ftn::PackedMessageHeader) + 10 + 11 + 18);
    ASSERT_EQ(good.substr(second, 2), std::string("\x02\x00", 2));
    const auto with = [&](size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    const struct {
        const char* what;
        std::string bytes;
        PacketFault fault;
        size_t whole;
    } cases[] = {
        {"empty", "", PacketFault::ShortHeader, 0},
        {"57 bytes", good.substr(0, 57), PacketFault::ShortHeader, 0},
        {"type 3 header", with(18, std::string("\x03\x00", 2)), PacketFault::NotTypeTwo, 0},
        {"header alone", good.substr(0, header), PacketFault::Truncated, 0},
        {"one byte of a message", good.substr(0, header + 1), PacketFault::Truncated, 0},
        {"half a message header", good.substr(0, header + 20), PacketFault::Truncated, 0},
        {"cut in the text", good.substr(0, good.find("first") + 3), PacketFault::Truncated, 0},
        {"no terminator", good.substr(0, good.size() - 2), PacketFault::Truncated, 2},
        {"half a terminator", good.substr(0, good.size() - 1), PacketFault::Truncated, 2},
        {"second message of type 7", with(second, std::string("\x07\x00", 2)),
         PacketFault::DamagedMessage, 1},
        {"to name without its zero", with(header + 34, std::string(36, 'A')),
         PacketFault::DamagedMessage, 0},
        {"last text without its zero", good.substr(0, good.size() - 3) + "x",
         PacketFault::Truncated, 1},
        {"bytes after the end", good + "trailing junk", PacketFault::None, 2},
    };
    for (const auto& c : cases) {
        const ftn::ReadPacket r = ftn::DecodePacket(c.bytes);
        EXPECT_EQ(r.fault, c.fault) << c.what;
        EXPECT_EQ(r.messages.size(), c.whole) << c.what;
        if (c.fault != PacketFault::None) {
            EXPECT_FALSE(ftn::FaultText(c.fault).empty());
        }
    }
}

} // namespace
