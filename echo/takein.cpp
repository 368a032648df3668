#include "echo/takein.h"

#include "ftn/msgid.h"

#include <algorithm>
#include <cctype>

namespace echo {

namespace {

// FNV-1a, 32 bits: a serial for a message id that is not the usual form.
uint32_t Hash(std::string_view text) {
    uint32_t h = 2166136261u;
    for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h == 0 ? 1 : h;
}

// "ADDRESS 8HEXDIGITS" with the given address: its serial.
bool UsualSerial(std::string_view msgid, const ftn::Address& origin, uint32_t& serial) {
    const size_t blank = msgid.rfind(' ');
    if (blank == std::string_view::npos || msgid.size() - blank - 1 != 8) return false;
    const auto address = ftn::MsgidAddress(msgid);
    if (!address || !(*address == origin)) return false;
    serial = 0;
    for (char c : msgid.substr(blank + 1)) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
        if (d < 0) return false;
        serial = serial << 4 | static_cast<uint32_t>(d);
    }
    return serial != 0;
}

// The serial a MSGID names when it is the usual form of its own address.
bool SerialOfMsgid(std::string_view msgid, uint32_t& serial) {
    const auto address = ftn::MsgidAddress(msgid);
    return address && UsualSerial(msgid, *address, serial);
}

} // namespace

std::string TakenIn::Summary() const {
    return std::to_string(read.packets) + " packets (" + std::to_string(read.bad) + " bad, " +
           std::to_string(read.left) + " left for later), " + std::to_string(taken.added) +
           " lines shown, " + std::to_string(taken.held) + " held by the hourly limit, " +
           std::to_string(taken.duplicates) + " already here, " + std::to_string(refused) +
           " refused, " + std::to_string(taken.retracted) + " retracted, " +
           std::to_string(taken.waiting) + " retractions waiting for their lines";
}

uint32_t ArrivalSerial(const ftn::WallMessage& m) {
    uint32_t serial = 0;
    if (UsualSerial(m.msgid.view(), m.origin, serial)) return serial;
    if (!m.msgid.empty()) return Hash(m.msgid.view());
    return Hash(m.author.str() + '\t' + m.text.str());
}

liner::Arrivals ArrivalsOf(const std::vector<ftn::WallMessage>& messages,
                           const liner::WallRules& rules, int64_t nowUtc, int16_t utcOffset,
                           TakenIn& counts) {
    liner::Arrivals a;
    a.nowUtc = nowUtc;
    a.utcOffset = utcOffset;
    for (const ftn::WallMessage& m : messages) {
        const std::string origin = ftn::FormatAddress(m.origin);
        if (liner::OriginRefused(rules, origin, m.bbsName.view())) {
            ++counts.refused;
            continue;
        }
        if (m.kind == ftn::WallMessage::Kind::Retraction) {
            // Only the line's own origin takes it back.
            uint32_t serial = 0;
            const auto from = ftn::MsgidAddress(m.msgid.view());
            const auto line = ftn::MsgidAddress(m.reply.view());
            if (!from || !line || !(*from == *line) || !(*line == m.origin) ||
                !SerialOfMsgid(m.reply.view(), serial)) {
                ++counts.notTheirs;
                continue;
            }
            a.retractions.push_back({origin, serial});
            continue;
        }
        if (m.author.empty() || m.text.empty() || liner::NameBanned(rules, m.author.view()) ||
            !liner::RefusedWordIn(rules, m.text.view()).empty()) {
            ++counts.refused;
            continue;
        }
        liner::NewLine line;
        line.entry.Name = m.author.view();
        line.entry.Line = m.text.view();
        line.entry.Colors = m.colors.view();
        // A line is never from the future; without a time it is from now.
        line.facts.savedUtc = m.timeKnown ? std::min(m.utcSeconds, nowUtc) : nowUtc;
        line.facts.utcOffset = m.offsetKnown ? m.offsetMinutes : utcOffset;
        line.facts.origin = origin;
        line.facts.msgSerial = ArrivalSerial(m);
        a.lines.push_back(line);
        a.names.push_back({origin, m.bbsName.str()});
    }
    // Onto the wall in the order they were written, the newest last (on top).
    std::stable_sort(a.lines.begin(), a.lines.end(), [](const auto& x, const auto& y) {
        return x.facts.savedUtc < y.facts.savedUtc;
    });
    return a;
}

TakenIn TakeInPackets(const liner::WallFiles& files, const EchoSettings& settings,
                      const liner::WallRules& rules, int64_t nowUtc, int16_t utcOffset,
                      const ftn::LogLine& log) {
    TakenIn in;
    ftn::ReadOptions options;
    options.area = settings.station.area;
    options.password = settings.password;
    options.ourAddress = settings.station.address;
    const ftn::TakeMessages take = [&](const std::vector<ftn::WallMessage>& messages) {
        liner::Arrivals a = ArrivalsOf(messages, rules, nowUtc, utcOffset, in);
        a.hourlyLimit = settings.hourlyLimit;
        if (a.lines.empty() && a.retractions.empty()) return true;
        liner::ArrivalsTaken taken;
        const liner::StoreSaveResult r = liner::SaveArrivals(files, a, taken);
        if (!r.Saved()) {
            ++in.failedSaves;
            return false;
        }
        in.taken.added += taken.added;
        in.taken.held += taken.held;
        in.taken.duplicates += taken.duplicates;
        in.taken.retracted += taken.retracted;
        in.taken.waiting += taken.waiting;
        return true;
    };
    if (!settings.pickup.empty()) {
        const uint16_t zone =
            settings.pickupZone ? settings.pickupZone : settings.station.address.zone;
        in.read += ftn::PickUpFromOutbound(settings.pickup, zone, options, take, log);
    }
    if (!settings.packets.empty())
        in.read += ftn::ReadPacketDirectory(settings.packets, options, take, log);
    return in;
}

} // namespace echo
