#include "echo/sendline.h"

#include "ftn/msgid.h"
#include "ftn/oneliner.h"

#include <cstring>

namespace echo {

namespace {

// How long a save waits for binkd to let go of the uplink's outbound.
constexpr int OutboundWaitMs = 2000;

Sent Hand(const EchoSettings& settings, const ftn::Message& message, int64_t utc, int offset,
          const std::string& what, const std::function<void()>& eachStep) {
    const ftn::HandResult r =
        ftn::HandMessage(HandingOf(settings), message, utc, offset, OutboundWaitMs, eachStep);
    switch (r.outcome) {
    case ftn::Handed::Written: return {true, what + " sent as " + r.path};
    case ftn::Handed::Busy:
        return {false, what + " not sent: the outbound for " + ftn::FormatAddress(settings.uplink) +
                           " stayed busy"};
    case ftn::Handed::Failed: break;
    }
    return {false, what + " not sent: " + std::strerror(r.error)};
}

} // namespace

std::string LineMsgid(const EchoSettings& settings, uint32_t serial) {
    return ftn::FormatMsgid(settings.station.address, serial);
}

Sent SendLine(const EchoSettings& settings, const liner::WallEntry& entry,
              const liner::LineFacts& facts, uint32_t serial,
              const std::function<void()>& eachStep) {
    if (!settings.SendsLines()) return {false, ""};
    const ftn::OutgoingLine line{entry.Line.view(), entry.Colors.view(), entry.Name.view(),
                                 facts.savedUtc, facts.utcOffset};
    const ftn::Message message = ftn::ComposeLine(settings.station, line, serial, settings.uplink);
    return Hand(settings, message, facts.savedUtc, facts.utcOffset,
                "Line " + LineMsgid(settings, serial), eachStep);
}

uint32_t RetractionSerial(uint32_t lineSerial) {
    return lineSerial ^ 0x80000000u;
}

Sent SendRetraction(const EchoSettings& settings, const liner::HistoryRecord& line, int64_t nowUtc,
                    int offsetMinutes, const std::function<void()>& eachStep) {
    if (!settings.SendsLines() || !line.Origin.empty() || line.MsgSerial == 0) return {false, ""};
    const std::string msgid = LineMsgid(settings, line.MsgSerial);
    const ftn::Message message =
        ftn::ComposeRetraction(settings.station, msgid, RetractionSerial(line.MsgSerial), nowUtc,
                               offsetMinutes, settings.uplink);
    return Hand(settings, message, nowUtc, offsetMinutes, "Retraction of " + msgid, eachStep);
}

} // namespace echo
