#include "ftn/outbound.h"

#include "ftn/ftntime.h"
#include "ftn/packet.h"

#include "platform/files/newfile.h"
#include "platform/files/wholefile.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace ftn {

namespace fs = std::filesystem;

namespace {

constexpr int NameTries = 1000;
constexpr int BusyRetryMs = 100;

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// A packet name from the clock's milliseconds, so names of packets written
// one after the other rise.
uint32_t FirstName() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Removes the busy flag when it goes out of scope.
struct BusyFlag {
    std::string path;
    ~BusyFlag() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

} // namespace

HandResult WritePacketInto(const std::string& dir, std::string_view packet) {
    HandResult r;
    uint32_t name = FirstName();
    for (int tries = 0; tries < NameTries; ++tries, ++name) {
        const std::string path = dir + "/" + Hex(name, 8) + ".pkt";
        if (pc::CreateNewFile(path, packet.data(), packet.size())) {
            r.outcome = Handed::Written;
            r.path = path;
            return r;
        }
        if (errno != EEXIST) break;
    }
    r.error = errno;
    return r;
}

std::string BsoBaseName(const std::string& outbound, uint16_t defaultZone, const Address& node) {
    std::string dir = outbound;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (node.zone != defaultZone) dir += "." + Hex(node.zone, 3);
    std::string base = dir + "/" + Hex(node.net, 4) + Hex(node.node, 4);
    if (node.point != 0) base += ".pnt/" + Hex(node.point, 8);
    return base;
}

HandResult WritePacketToBso(const BsoTarget& target, std::string_view packet, int waitMs,
                            const std::function<void()>& eachStep) {
    HandResult r;
    std::error_code ec;
    const std::string base =
        BsoBaseName(fs::absolute(target.outbound, ec).string(), target.defaultZone, target.uplink);
    const fs::path dir = fs::path(base).parent_path();
    fs::create_directories(dir, ec);

    const std::string bsy = base + ".bsy";
    const int64_t start = pc::TheClock().MonotonicMs();
    while (!pc::CreateFlagFile(bsy, "vexline\n")) {
        if (errno != EEXIST) {
            r.error = errno;
            return r;
        }
        if (pc::TheClock().MonotonicMs() - start >= waitMs) {
            r.outcome = Handed::Busy;
            return r;
        }
        if (eachStep) eachStep();
        pc::IdleSleep(BusyRetryMs);
    }
    BusyFlag flag{bsy};

    // The packet lies next to the flow files, as the tossers leave theirs.
    HandResult written = WritePacketInto(dir.string(), packet);
    if (written.outcome != Handed::Written) return written;
    const std::string flow = base + "." + static_cast<char>(target.flavour) + "lo";
    // "^": the mailer deletes the file once it is sent.
    const std::string lines = ReadText(flow);
    std::string text = lines;
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "^" + written.path + "\n";
    if (!pc::ReplaceWholeFile(flow, text.data(), text.size())) {
        r.error = errno;
        fs::remove(written.path, ec);
        return r;
    }
    return written;
}

HandResult HandMessage(const Handing& handing, const Message& message, int64_t utcSeconds,
                       int offsetMinutes, int waitMs, const std::function<void()>& eachStep) {
    const CivilTime made = LocalCivil(utcSeconds, offsetMinutes);
    PacketInfo info;
    info.orig = handing.from;
    info.dest = handing.to;
    info.password = handing.password;
    info.year = static_cast<uint16_t>(made.year);
    info.month = static_cast<uint16_t>(made.month);
    info.day = static_cast<uint16_t>(made.day);
    info.hour = static_cast<uint16_t>(made.hour);
    info.minute = static_cast<uint16_t>(made.minute);
    info.second = static_cast<uint16_t>(made.second);
    const std::string packet = EncodePacket(info, {message});
    if (!handing.inbound.empty()) return WritePacketInto(handing.inbound, packet);
    return WritePacketToBso(handing.bso, packet, waitMs, eachStep);
}

} // namespace ftn
