#include "echo/echosettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace echo {

namespace {

std::string Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return "";
    const size_t last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

bool Number(const std::string& text, long most, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= 0 && value <= most;
}

// The BBS's name as the wall's texts are kept: printable characters only.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

} // namespace

SettingsRead ReadEchoSettings(const std::string& path, EchoSettings& settings) {
    SettingsRead read;
    std::ifstream in(path, std::ios::binary);
    if (!in) return read;
    read.present = true;
    bool uplinkGiven = false, anySetting = false;
    int lineNo = 0;
    const auto problem = [&](const std::string& text) {
        read.problems.push_back(path + ":" + std::to_string(lineNo) + ": " + text);
    };
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        if (Trimmed(line).empty()) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problem("not a setting (key = value)");
            continue;
        }
        const std::string key = Trimmed(line.substr(0, eq)), value = Trimmed(line.substr(eq + 1));
        anySetting = true;
        long n = 0;
        if (key == "address" || key == "uplink") {
            const auto a = ftn::ParseAddress(value);
            if (!a) {
                problem(key + " is no FTN address: " + value);
            } else if (key == "address") {
                settings.station.address = *a;
            } else {
                settings.uplink = *a;
                uplinkGiven = true;
            }
        } else if (key == "password") {
            if (value.size() > 8) problem("a packet password has at most 8 characters");
            settings.password = value.substr(0, 8);
        } else if (key == "bbs") {
            settings.station.bbsName = Printable(value).substr(0, ftn::BbsNameLength);
        } else if (key == "area") {
            if (value.empty() || value.find_first_of(" \t") != std::string::npos)
                problem("area is one tag without blanks");
            else
                settings.station.area = value;
        } else if (key == "inbound") {
            settings.inbound = value;
        } else if (key == "outbound") {
            settings.outbound = value;
        } else if (key == "pickup") {
            settings.pickup = value;
        } else if (key == "packets") {
            settings.packets = value;
        } else if (key == "outbound-zone" || key == "pickup-zone") {
            if (!Number(value, 32767, n) || n == 0)
                problem(key + " is a zone number: " + value);
            else
                (key == "outbound-zone" ? settings.outboundZone : settings.pickupZone) =
                    static_cast<uint16_t>(n);
        } else if (key == "flavour" || key == "flavor") {
            if (value == "normal")
                settings.flavour = ftn::Flavour::Normal;
            else if (value == "crash")
                settings.flavour = ftn::Flavour::Crash;
            else if (value == "direct")
                settings.flavour = ftn::Flavour::Direct;
            else if (value == "hold")
                settings.flavour = ftn::Flavour::Hold;
            else
                problem("flavour is normal, crash, direct or hold: " + value);
        } else if (key == "hourly-limit") {
            if (!Number(value, 100000, n))
                problem("hourly-limit is a number of lines: " + value);
            else
                settings.hourlyLimit = static_cast<int>(n);
        } else if (key == "import-at-start") {
            if (value != "yes" && value != "no") problem("import-at-start is yes or no");
            settings.importAtStart = value != "no";
        } else {
            problem("unknown setting " + key);
        }
    }
    lineNo = 0;
    // A file of comments only (as installed) joins no echo and is no fault.
    if (!anySetting) return read;
    if (settings.station.address.zone == 0) problem("address is missing");
    if (settings.station.bbsName.empty()) problem("bbs is missing");
    if (!uplinkGiven) settings.uplink = ftn::BossOf(settings.station.address);
    if (!settings.inbound.empty() && !settings.outbound.empty())
        problem("inbound and outbound both given: the packets go to inbound");
    if (!settings.SendsLines() && !settings.TakesLines())
        problem("none of inbound, outbound, pickup, packets: nothing goes out or comes in");
    std::error_code ec;
    const auto perms = std::filesystem::status(path, ec).permissions();
    if (!settings.password.empty() && !ec &&
        (perms & std::filesystem::perms::others_read) != std::filesystem::perms::none)
        problem("the file holds the packet password and every user may read it (chmod o-r)");
    read.usable = settings.station.address.zone != 0 && !settings.station.bbsName.empty() &&
                  (settings.SendsLines() || settings.TakesLines());
    return read;
}

ftn::Handing HandingOf(const EchoSettings& s) {
    ftn::Handing h;
    h.from = s.station.address;
    h.to = s.uplink;
    h.password = s.password;
    h.inbound = s.inbound;
    h.bso.outbound = s.outbound;
    h.bso.defaultZone = s.outboundZone ? s.outboundZone : s.uplink.zone;
    h.bso.uplink = s.uplink;
    h.bso.flavour = s.flavour;
    return h;
}

} // namespace echo
