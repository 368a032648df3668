#include "platform/fossil/config.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace pc::fossil {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        size_t at = s.find(sep);
        parts.push_back(Trim(s.substr(0, at)));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Number(std::string_view s, int& value) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && value >= 0;
}

// "*", "0" to "254", or "COM1" to "COM255". Returns -1 for every other port.
bool ReadPort(std::string_view s, int& port) {
    std::string l = Lower(s);
    if (l == "*") {
        port = -1;
        return true;
    }
    if (l.size() > 3 && l.compare(0, 3, "com") == 0) {
        int n = 0;
        if (!Number(std::string_view(l).substr(3), n) || n < 1 || n > MaxPort + 1) return false;
        port = n - 1;
        return true;
    }
    return Number(l, port) && port <= MaxPort;
}

bool ReadSource(std::string_view s, PortSetting& p) {
    std::string l = Lower(s);
    if (l == "stdio") {
        p.kind = LinkKind::Stdio;
        p.inFd = 0, p.outFd = 1;
        return true;
    }
    if (l == "none") {
        p.kind = LinkKind::None;
        return true;
    }
    if (!s.empty() && s.front() == '/') {
        p.kind = LinkKind::Device;
        p.path = std::string(s);
        return true;
    }
    if (l.compare(0, 3, "fd:") == 0) {
        std::string_view fds = std::string_view(l).substr(3);
        size_t slash = fds.find('/');
        int in = 0, out = 0;
        if (slash == std::string_view::npos) {
            if (!Number(fds, in)) return false;
            out = in;
        } else if (!Number(fds.substr(0, slash), in) || !Number(fds.substr(slash + 1), out)) {
            return false;
        }
        p.kind = LinkKind::Descriptor;
        p.inFd = in, p.outFd = out;
        return true;
    }
    return false;
}

bool ReadEntry(std::string_view entry, int& port, PortSetting& p, std::string& error) {
    port = -1;
    size_t eq = entry.find('=');
    if (eq != std::string_view::npos) {
        if (!ReadPort(Trim(entry.substr(0, eq)), port)) {
            error = "unknown port \"" + std::string(Trim(entry.substr(0, eq))) + "\"";
            return false;
        }
        entry = Trim(entry.substr(eq + 1));
    }
    std::vector<std::string_view> words = Split(entry, ',');
    if (!ReadSource(words[0], p)) {
        error = "unknown link \"" + std::string(words[0]) + "\"";
        return false;
    }
    for (size_t i = 1; i < words.size(); ++i) {
        std::string w = Lower(words[i]);
        if (w == "telnet") {
            p.telnet = true;
        } else if (w == "utf8" || w == "utf-8") {
            p.utf8 = true;
        } else if (w == "cp437") {
            p.utf8 = false;
        } else {
            error = "unknown option \"" + std::string(words[i]) + "\"";
            return false;
        }
    }
    return true;
}

} // namespace

std::string PortName(int port) {
    return "COM" + std::to_string(port + 1);
}

bool ParseFossilConfig(std::string_view text, FossilConfig& config, std::string& error) {
    FossilConfig result;
    bool othersSet = false;
    for (std::string_view entry : Split(text, ';')) {
        if (entry.empty()) continue;
        int port = -1;
        PortSetting p;
        if (!ReadEntry(entry, port, p, error)) {
            error = "\"" + std::string(entry) + "\": " + error;
            return false;
        }
        bool twice = port < 0 ? othersSet : result.ports.count(port) != 0;
        if (twice) {
            error = "\"" + std::string(entry) +
                    "\": " + (port < 0 ? std::string("every other port") : PortName(port)) +
                    " is configured twice";
            return false;
        }
        if (port < 0) {
            result.others = p;
            othersSet = true;
        } else {
            result.ports[port] = p;
        }
    }
    config = result;
    return true;
}

} // namespace pc::fossil
