#include "ftn/inbound.h"

#include "ftn/outbound.h"
#include "ftn/packet.h"
#include "platform/files/newfile.h"
#include "platform/files/wholefile.h"
#include "platform/runtime/nocase.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace ftn {

namespace fs = std::filesystem;

namespace {

bool EndsWithNoCase(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && pc::EqualNoCase(s.substr(s.size() - end.size()), end);
}

std::string NameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

// The name a bad packet takes: its name with .bad for its extension, and a
// number after that when the name is taken.
std::string BadName(const std::string& path) {
    const fs::path p(path);
    fs::path bad = p;
    bad.replace_extension(".bad");
    std::error_code ec;
    for (int n = 1; fs::exists(bad, ec) && n < 1000; ++n) {
        bad = p;
        bad.replace_extension(".bad." + std::to_string(n));
    }
    return bad.string();
}

void MoveAside(const std::string& path, const std::string& why, const LogLine& log) {
    const std::string bad = BadName(path);
    std::error_code ec;
    fs::rename(path, bad, ec);
    if (log) {
        log("packet " + path + ": " + why +
            (ec ? "; it could not be renamed: " + ec.message() : "; renamed " + NameOf(bad)));
    }
}

std::optional<std::string> ReadBytes(const std::string& path, size_t max, std::string& why) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        why = "cannot be read: " + ec.message();
        return std::nullopt;
    }
    if (size > max) {
        why = "larger than " + std::to_string(max) + " bytes";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        why = "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ReadTotals& ReadTotals::operator+=(const ReadTotals& o) {
    packets += o.packets;
    bad += o.bad;
    left += o.left;
    messages += o.messages;
    return *this;
}

PacketRead ReadWallPacket(std::string_view bytes, const ReadOptions& options) {
    PacketRead r;
    const ReadPacket packet = DecodePacket(bytes);
    if (packet.fault == PacketFault::ShortHeader || packet.fault == PacketFault::NotTypeTwo) {
        r.fault = std::string(FaultText(packet.fault));
        return r;
    }
    if (!options.password.empty() && !pc::EqualNoCase(packet.info.password, options.password)) {
        r.fault = "not the packet password";
        return r;
    }
    if (options.ourAddress && !(packet.info.dest == *options.ourAddress)) {
        r.fault = "addressed to " + FormatAddress(packet.info.dest);
        return r;
    }
    if (packet.fault != PacketFault::None)
        r.fault =
            std::string(FaultText(packet.fault)) + " at byte " + std::to_string(packet.faultAt);
    std::set<std::string, std::less<>> seen;
    for (const Message& m : packet.messages) {
        std::optional<WallMessage> w = ReadWallMessage(m, options.area);
        if (!w || (options.ourAddress && w->origin == *options.ourAddress) ||
            (!w->msgid.empty() && !seen.insert(w->msgid.str()).second)) {
            ++r.others;
            continue;
        }
        r.messages.push_back(*w);
    }
    return r;
}

ReadTotals ReadPacketFile(const std::string& path, const ReadOptions& options,
                          const TakeMessages& take, const LogLine& log) {
    ReadTotals t;
    t.packets = 1;
    std::string why;
    const std::optional<std::string> bytes = ReadBytes(path, options.maxPacketBytes, why);
    if (!bytes) {
        MoveAside(path, why, log);
        t.bad = 1;
        return t;
    }
    const PacketRead r = ReadWallPacket(*bytes, options);
    if (!r.messages.empty() && !(take && take(r.messages))) {
        if (log)
            log("packet " + path + ": its messages were not taken; it stays for the next time");
        t.left = 1;
        return t;
    }
    t.messages = static_cast<int>(r.messages.size());
    if (!r.fault.empty()) {
        MoveAside(path, r.fault, log);
        t.bad = 1;
        return t;
    }
    std::error_code ec;
    fs::remove(path, ec);
    return t;
}

ReadTotals ReadPacketDirectory(const std::string& dir, const ReadOptions& options,
                               const TakeMessages& take, const LogLine& log) {
    std::vector<std::string> packets;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.' || !EndsWithNoCase(name, ".pkt")) continue;
        if (e.is_regular_file(ec)) packets.push_back(e.path().string());
    }
    if (ec && log) log("packets in " + dir + ": " + ec.message());
    std::sort(packets.begin(), packets.end());
    ReadTotals t;
    for (const std::string& p : packets) t += ReadPacketFile(p, options, take, log);
    return t;
}

namespace {

// The entries of a flow file that are packets: read and removed from the
// list when taken; every other entry stays for the mailer.
ReadTotals ReadFlowFile(const std::string& flow, const ReadOptions& options,
                        const TakeMessages& take, const LogLine& log) {
    ReadTotals t;
    std::string kept;
    std::istringstream lines(ReadText(flow));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '~') continue; // sent already
        const bool directive = line[0] == '^' || line[0] == '#' || line[0] == '-';
        const std::string file = directive ? line.substr(1) : line;
        std::error_code ec;
        if (!EndsWithNoCase(file, ".pkt") || !fs::is_regular_file(file, ec)) {
            if (EndsWithNoCase(file, ".pkt") && log)
                log("flow file " + flow + ": " + file + " is not there");
            if (!EndsWithNoCase(file, ".pkt")) kept += line + "\n";
            continue;
        }
        const ReadTotals one = ReadPacketFile(file, options, take, log);
        if (one.left != 0) kept += line + "\n";
        t += one;
    }
    std::error_code ec;
    if (kept.empty())
        fs::remove(flow, ec);
    else
        pc::ReplaceWholeFile(flow, kept.data(), kept.size());
    return t;
}

struct FlagGuard {
    std::string path;
    ~FlagGuard() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

} // namespace

ReadTotals PickUpFromOutbound(const std::string& outbound, uint16_t defaultZone,
                              const ReadOptions& options, const TakeMessages& take,
                              const LogLine& log) {
    ReadTotals t;
    if (!options.ourAddress) return t;
    const std::string base = BsoBaseName(outbound, defaultZone, *options.ourAddress);
    if (!pc::CreateFlagFile(base + ".bsy", "vexline\n")) {
        if (errno == EEXIST && log) log("outbound " + base + ": busy; nothing read this time");
        return t;
    }
    FlagGuard flag{base + ".bsy"};
    std::error_code ec;
    for (const char* ext : {".out", ".iut", ".cut", ".dut", ".hut"})
        if (fs::is_regular_file(base + ext, ec))
            t += ReadPacketFile(base + ext, options, take, log);
    for (const char* ext : {".ilo", ".clo", ".dlo", ".flo", ".hlo"})
        if (fs::is_regular_file(base + ext, ec)) t += ReadFlowFile(base + ext, options, take, log);
    return t;
}

} // namespace ftn
