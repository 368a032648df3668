#include "ftn/packet.h"

#include "ftn/packetformat.h"

#include <algorithm>
#include <cstring>

namespace ftn {

namespace {

constexpr uint16_t FromPointNet = 0xFFFF;

uint16_t Swapped(uint16_t v) {
    return static_cast<uint16_t>((v << 8) | (v >> 8));
}

void AppendField(std::string& out, std::string_view s, size_t max) {
    size_t kept = 0;
    for (char c : s) {
        if (kept == max) break;
        if (c == '\0') continue;
        out += c;
        ++kept;
    }
    out += '\0';
}

template <typename T> T Load(std::string_view bytes, size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::string UpToZero(const char* field, size_t size) {
    return std::string(field, std::find(field, field + size, '\0'));
}

PacketInfo ReadInfo(const PacketHeader& h) {
    PacketInfo info;
    info.typeTwoPlus = h.capability != 0 && (h.capability & CapabilityTypeTwoPlus) != 0 &&
                       Swapped(h.capabilityCopy) == h.capability;
    info.orig = {h.qOrigZone, h.origNet, h.origNode, 0};
    info.dest = {h.qDestZone, h.destNet, h.destNode, 0};
    if (info.typeTwoPlus) {
        if (h.origZone != 0) info.orig.zone = h.origZone;
        if (h.destZone != 0) info.dest.zone = h.destZone;
        info.orig.point = h.origPoint;
        info.dest.point = h.destPoint;
        if (h.origPoint != 0 && h.origNet == FromPointNet) info.orig.net = h.auxNet;
    }
    info.password = UpToZero(h.password, sizeof h.password);
    info.year = h.year;
    info.month = static_cast<uint16_t>(h.month + 1);
    info.day = h.day;
    info.hour = h.hour;
    info.minute = h.minute;
    info.second = h.second;
    return info;
}

enum class Got { Ok, Truncated, Damaged };

// The string at bytes[at] up to its zero byte, which must come within max
// bytes (max 0: anywhere before the end).
Got ReadString(std::string_view bytes, size_t& at, size_t max, std::string& out) {
    const size_t left = bytes.size() - at;
    const size_t look = max == 0 ? left : std::min(left, max);
    const void* zero = std::memchr(bytes.data() + at, 0, look);
    if (zero == nullptr) return look < max || max == 0 ? Got::Truncated : Got::Damaged;
    const size_t len = static_cast<size_t>(static_cast<const char*>(zero) - (bytes.data() + at));
    out.assign(bytes.data() + at, len);
    at += len + 1;
    return Got::Ok;
}

} // namespace

std::string EncodePacket(const PacketInfo& info, const std::vector<Message>& messages) {
    PacketHeader h;
    std::memset(&h, 0, sizeof h);
    h.origNode = info.orig.node;
    h.destNode = info.dest.node;
    h.year = info.year;
    h.month = static_cast<uint16_t>(info.month > 0 ? info.month - 1 : 0);
    h.day = info.day;
    h.hour = info.hour;
    h.minute = info.minute;
    h.second = info.second;
    h.packetType = PacketTypeTwo;
    h.origNet = info.orig.point != 0 ? FromPointNet : info.orig.net;
    h.auxNet = info.orig.point != 0 ? info.orig.net : 0;
    h.destNet = info.dest.net;
    h.productCodeLow = UnlistedProductCode;
    h.revisionMajor = 1;
    std::memcpy(h.password, info.password.data(),
                std::min(info.password.size(), sizeof h.password));
    h.qOrigZone = h.origZone = info.orig.zone;
    h.qDestZone = h.destZone = info.dest.zone;
    h.capability = CapabilityTypeTwoPlus;
    h.capabilityCopy = Swapped(CapabilityTypeTwoPlus);
    h.origPoint = info.orig.point;
    h.destPoint = info.dest.point;

    std::string out(reinterpret_cast<const char*>(&h), sizeof h);
    for (const Message& m : messages) {
        PackedMessageHeader mh;
        std::memset(&mh, 0, sizeof mh);
        mh.messageType = PackedMessageType;
        mh.origNode = m.orig.node;
        mh.destNode = m.dest.node;
        mh.origNet = m.orig.net;
        mh.destNet = m.dest.net;
        mh.attribute = m.attribute;
        mh.cost = m.cost;
        std::string when;
        AppendField(when, m.dateTime, sizeof mh.dateTime - 1);
        std::memcpy(mh.dateTime, when.data(), when.size());
        out.append(reinterpret_cast<const char*>(&mh), sizeof mh);
        AppendField(out, m.to, MaxToLength);
        AppendField(out, m.from, MaxFromLength);
        AppendField(out, m.subject, MaxSubjectLength);
        AppendField(out, m.text, std::string::npos);
    }
    out.append(2, '\0');
    return out;
}

std::string_view FaultText(PacketFault fault) {
    switch (fault) {
    case PacketFault::None: return "whole";
    case PacketFault::ShortHeader: return "shorter than a packet header";
    case PacketFault::NotTypeTwo: return "not a type 2 packet";
    case PacketFault::DamagedMessage: return "a damaged message";
    case PacketFault::Truncated: return "cut short";
    }
    return "unknown fault";
}

ReadPacket DecodePacket(std::string_view bytes) {
    ReadPacket r;
    if (bytes.size() < sizeof(PacketHeader)) {
        r.fault = PacketFault::ShortHeader;
        return r;
    }
    const auto h = Load<PacketHeader>(bytes, 0);
    r.info = ReadInfo(h);
    if (h.packetType != PacketTypeTwo) {
        r.fault = PacketFault::NotTypeTwo;
        return r;
    }
    size_t at = sizeof h;
    const auto stop = [&](PacketFault fault) {
        r.fault = fault;
        r.faultAt = at;
        return r;
    };
    for (;;) {
        if (bytes.size() - at < 2) return stop(PacketFault::Truncated);
        const auto type = Load<uint16_t>(bytes, at);
        if (type == 0) return r;
        if (type != PackedMessageType) return stop(PacketFault::DamagedMessage);
        if (bytes.size() - at < sizeof(PackedMessageHeader)) return stop(PacketFault::Truncated);
        const auto mh = Load<PackedMessageHeader>(bytes, at);
        const size_t start = at;
        at += sizeof mh;
        Message m;
        m.orig = {0, mh.origNet, mh.origNode, 0};
        m.dest = {0, mh.destNet, mh.destNode, 0};
        m.attribute = mh.attribute;
        m.cost = mh.cost;
        m.dateTime = UpToZero(mh.dateTime, sizeof mh.dateTime - 1);
        for (auto [field, max] : {std::pair{&m.to, MaxToLength + 1},
                                  {&m.from, MaxFromLength + 1},
                                  {&m.subject, MaxSubjectLength + 1},
                                  {&m.text, size_t{0}}}) {
            const Got got = ReadString(bytes, at, max, *field);
            if (got != Got::Ok) {
                at = start;
                return stop(got == Got::Truncated ? PacketFault::Truncated
                                                  : PacketFault::DamagedMessage);
            }
        }
        r.messages.push_back(std::move(m));
    }
}

} // namespace ftn
