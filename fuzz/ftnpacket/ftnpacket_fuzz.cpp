// A packet as it arrives for the door: the input is the packet file. The
// reader of packets and of the wall's messages in them takes any bytes;
// whatever they hold, nothing it gives has a control character, every
// field keeps to its length, each character has a colour 1..15, and the
// messages it read make the same messages when written and read again;
// the wall's lines made of them hold no control character either.
#include "echo/takein.h"
#include "ftn/inbound.h"
#include "ftn/oneliner.h"
#include "ftn/packet.h"
#include "ftn/packetformat.h"
#include "fuzz/support/fuzzpc.h"

#include <string_view>

namespace {

bool Clean(std::string_view s) {
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return false;
    }
    return true;
}

void CheckMessage(const ftn::WallMessage& w) {
    fuzz::Check(Clean(w.author.view()) && Clean(w.bbsName.view()) && Clean(w.text.view()) &&
                    Clean(w.msgid.view()) && Clean(w.reply.view()),
                "a control character in a wall message");
    fuzz::Check(w.text.size() <= ftn::TextLength && w.author.size() <= ftn::AuthorLength,
                "a field longer than the wall keeps");
    fuzz::Check(w.colors.size() == w.text.size(), "not one colour a character");
    for (char c : w.colors.view()) fuzz::Check(c >= 1 && c <= 15, "a colour outside 1..15");
    fuzz::Check(w.kind == ftn::WallMessage::Kind::Line || !w.reply.empty(),
                "a retraction that names no line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const ftn::ReadPacket packet = ftn::DecodePacket(bytes);
    fuzz::Check(packet.faultAt <= size, "a fault beyond the packet's end");
    for (const ftn::Message& m : packet.messages)
        fuzz::Check(m.to.size() <= ftn::MaxToLength && m.from.size() <= ftn::MaxFromLength &&
                        m.subject.size() <= ftn::MaxSubjectLength && m.dateTime.size() <= 19,
                    "a header field longer than its room");
    if (packet.fault != ftn::PacketFault::ShortHeader &&
        packet.fault != ftn::PacketFault::NotTypeTwo) {
        const ftn::ReadPacket again =
            ftn::DecodePacket(ftn::EncodePacket(packet.info, packet.messages));
        fuzz::Check(again.fault == ftn::PacketFault::None,
                    "a packet written from read messages is damaged");
        fuzz::Check(again.messages.size() == packet.messages.size(),
                    "messages lost on writing again");
        for (size_t i = 0; i < again.messages.size(); ++i) {
            const ftn::Message &a = packet.messages[i], &b = again.messages[i];
            fuzz::Check(a.text == b.text && a.to == b.to && a.from == b.from &&
                            a.subject == b.subject && a.dateTime == b.dateTime,
                        "a message changed on writing again");
        }
    }

    ftn::ReadOptions anyone;
    const ftn::PacketRead read = ftn::ReadWallPacket(bytes, anyone);
    for (const ftn::WallMessage& w : read.messages) CheckMessage(w);
    echo::TakenIn counts;
    const liner::Arrivals arrivals = echo::ArrivalsOf(read.messages, {}, 1798891200, 60, counts);
    for (const liner::NewLine& l : arrivals.lines) {
        fuzz::Check(Clean(l.entry.Name.view()) && Clean(l.entry.Line.view()) &&
                        Clean(l.facts.origin) && !l.entry.Name.empty(),
                    "a control character in a line taken in");
        fuzz::Check(l.facts.savedUtc <= 1798891200, "a line from the future");
    }
    for (const liner::ArrivingBbs& b : arrivals.names)
        fuzz::Check(Clean(b.bbsName) && Clean(b.address), "a control character in a BBS");
    ftn::ReadOptions point;
    point.ourAddress = ftn::Address{21, 1, 200, 1};
    point.password = "PW";
    point.area = "fsx_dat";
    for (const ftn::WallMessage& w : ftn::ReadWallPacket(bytes, point).messages) CheckMessage(w);
    return 0;
}
