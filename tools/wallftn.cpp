#include "tools/wallftn.h"

#include "echo/echosettings.h"
#include "echo/sendline.h"
#include "echo/takein.h"
#include "ftn/address.h"
#include "records/history.h"
#include "records/wallrules.h"

#include <cstdio>

namespace wallftn {

namespace {

std::string SettingsPath(const std::string& dir) {
    return dir + "/" + echo::EchoSettingsFileName;
}

void Say(const std::string& text) {
    if (!text.empty()) std::fprintf(stderr, "vexline-wall: %s\n", text.c_str());
}

// The settings, their problems on stderr; false when they cannot be used.
bool Settings(const std::string& dir, echo::EchoSettings& settings, bool quietWhenMissing) {
    const echo::SettingsRead read = echo::ReadEchoSettings(SettingsPath(dir), settings);
    for (const std::string& p : read.problems) Say(p);
    if (!read.present && !quietWhenMissing)
        Say(SettingsPath(dir) + " is missing: the wall is in no echo");
    else if (read.present && !read.usable && read.problems.empty() && !quietWhenMissing)
        Say(SettingsPath(dir) + " holds no settings: the wall is in no echo");
    return read.usable;
}

} // namespace

int ImportFtn(const liner::WallFiles& files, const std::string& dir, const std::string& packets,
              const liner::LineFacts& now) {
    echo::EchoSettings settings;
    if (!Settings(dir, settings, false)) return 2;
    if (!packets.empty()) {
        settings.pickup.clear();
        settings.packets = packets;
    }
    if (!settings.TakesLines()) {
        Say("neither pickup nor packets is set: no packets to take in");
        return 2;
    }
    const echo::TakenIn in = echo::TakeInPackets(files, settings, liner::LoadWallRules(dir),
                                                 now.savedUtc, now.utcOffset, Say);
    std::printf("%s\n", in.Summary().c_str());
    if (in.failedSaves > 0) {
        Say("the wall could not be saved for " + std::to_string(in.failedSaves) +
            " packets; they stay for the next time");
        return 4;
    }
    return 0;
}

int CheckFtn(const std::string& dir) {
    echo::EchoSettings s;
    const bool usable = Settings(dir, s, false);
    if (!usable) return 2;
    std::printf("area %s, this wall %s (%s), packets addressed to %s%s\n", s.station.area.c_str(),
                ftn::FormatAddress(s.station.address).c_str(), s.station.bbsName.c_str(),
                ftn::FormatAddress(s.uplink).c_str(),
                s.password.empty() ? ", no packet password" : ", with a packet password");
    if (!s.inbound.empty())
        std::printf("lines go out into the tosser's inbound %s\n", s.inbound.c_str());
    else if (!s.outbound.empty())
        std::printf("lines go out into the mailer's outbound %s for %s\n", s.outbound.c_str(),
                    ftn::FormatAddress(s.uplink).c_str());
    else
        std::printf("no line goes out (neither inbound nor outbound is set)\n");
    if (!s.pickup.empty())
        std::printf("lines come in from the tosser's outbound %s for %s\n", s.pickup.c_str(),
                    ftn::FormatAddress(s.station.address).c_str());
    if (!s.packets.empty())
        std::printf("lines come in from the packets in %s\n", s.packets.c_str());
    if (!s.TakesLines()) std::printf("no line comes in (neither pickup nor packets is set)\n");
    if (s.hourlyLimit > 0) std::printf("at most %d lines an hour from each BBS\n", s.hourlyLimit);
    return 0;
}

void RetractRemoved(const liner::WallFiles& files, const std::string& dir, uint32_t number,
                    const liner::LineFacts& now) {
    echo::EchoSettings settings;
    if (!Settings(dir, settings, true)) return;
    liner::HistoryFile history;
    liner::HistoryEntry e;
    if (!history.OpenToRead(files.history) || !history.Read(number, e) || !e.intact) return;
    Say(echo::SendRetraction(settings, e.record, now.savedUtc, now.utcOffset, nullptr).text);
}

} // namespace wallftn
