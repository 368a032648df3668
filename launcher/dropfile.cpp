#include "launcher/dropfile.h"

#include "launcher/textfile.h"
#include "platform/pc/cp437.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace launcher {

std::string Trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

namespace {

// A decimal number of at most 9 digits, blanks around it allowed.
bool Number(const std::string& line, long& value) {
    std::string t = Trimmed(line);
    bool negative = !t.empty() && t[0] == '-';
    if (negative) t.erase(0, 1);
    if (t.empty() || t.size() > 9) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    value = std::stol(t);
    if (negative) value = -value;
    return true;
}

class Lines {
  public:
    Lines(const char* file, const std::string& text) : file_(file), lines_(SplitLines(text)) {}
    size_t Count() const { return lines_.size(); }
    std::string Text(size_t n) const { return n <= lines_.size() ? lines_[n - 1] : std::string{}; }
    // Line n as a number in [low, high]; false with the error set otherwise.
    bool Get(size_t n, const char* what, long low, long high, long& value) {
        if (Number(Text(n), value) && value >= low && value <= high) return true;
        error = std::string(file_) + " line " + std::to_string(n) + " (" + what + ") is '" +
                DoorText(Text(n)) + "': a number from " + std::to_string(low) + " to " +
                std::to_string(high) + " expected";
        return false;
    }
    std::string error;

  private:
    const char* file_;
    std::vector<std::string> lines_;
};

DropResult Failed(std::string error) {
    DropResult r;
    r.error = std::move(error);
    return r;
}

} // namespace

bool FormatFromName(const std::string& path, DropFormat& format) {
    std::string base = path.substr(path.rfind('/') + 1);
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (base == "door32.sys") {
        format = DropFormat::Door32;
        return true;
    }
    if (base == "door.sys") {
        format = DropFormat::DoorSys;
        return true;
    }
    return false;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

std::string DoorText(const std::string& hostText) {
    const std::string& text = hostText;
    bool utf8 = false, valid = true;
    for (size_t at = 0; at < text.size();) {
        char32_t cp = 0;
        if (!pc::NextUtf8(text, at, cp)) valid = false;
        if (cp >= 0x80) utf8 = true;
    }
    std::string out;
    if (utf8 && valid) {
        for (size_t at = 0; at < text.size();) {
            char32_t cp = 0;
            pc::NextUtf8(text, at, cp);
            uint8_t ch = '?';
            if (cp < 0x80)
                ch = static_cast<uint8_t>(cp);
            else if (!pc::UnicodeToCp437(cp, ch) || ch < 0x20)
                ch = '?';
            out += static_cast<char>(ch);
        }
    } else {
        out = text;
    }
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return Trimmed(out);
}

DropResult ReadDoor32(const std::string& text, HandleUse handle) {
    Lines in("DOOR32.SYS", text);
    if (in.Count() < 11)
        return Failed("DOOR32.SYS has " + std::to_string(in.Count()) +
                      " lines; its 11 lines are: comm type, handle, baud, BBS name, user "
                      "record, real name, handle, security, minutes left, emulation, node");
    DropResult r;
    DropFacts& f = r.facts;
    // What was read before a line that is wrong stays in the facts.
    auto fail = [&r](std::string error) {
        r.error = std::move(error);
        return r;
    };
    f.format = DropFormat::Door32;
    long v = 0;
    if (!in.Get(1, "comm type: 0 local, 1 serial, 2 telnet", 0, 2, v)) return fail(in.error);
    f.comm = v == 0 ? CommType::Local : v == 1 ? CommType::Serial : CommType::Telnet;
    r.commRead = true;
    if (f.comm != CommType::Local && handle == HandleUse::Checked) {
        if (!in.Get(2, "comm or socket handle", 0, INT_MAX / 2, v)) return fail(in.error);
        f.handle = static_cast<int>(v);
    }
    if (!in.Get(3, "baud rate", 0, 999999999, v)) return fail(in.error);
    f.baud = static_cast<uint32_t>(v);
    f.bbsName = DoorText(in.Text(4));
    if (!in.Get(5, "user record", 0, 65535, v)) return fail(in.error);
    f.userRecord = static_cast<uint16_t>(v);
    f.name = DoorText(in.Text(6));
    if (f.name.empty()) return fail("DOOR32.SYS line 6 (the caller's real name) is empty");
    f.handleName = DoorText(in.Text(7));
    if (f.handleName.empty()) f.handleName = f.name;
    if (!in.Get(8, "security level", 0, 65535, v)) return fail(in.error);
    f.security = static_cast<uint16_t>(v);
    if (!in.Get(9, "minutes left", 0, 32767, v)) return fail(in.error);
    f.minutesLeft = static_cast<int>(v);
    if (!in.Get(10, "emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics", 0, 4, v))
        return fail(in.error);
    f.ansi = v != 0;
    if (!in.Get(11, "node number", 1, 65535, v)) return fail(in.error);
    f.node = static_cast<int>(v);
    r.ok = true;
    return r;
}

DropResult ReadDoorSys(const std::string& text) {
    Lines in("DOOR.SYS", text);
    if (in.Count() < 31)
        return Failed("DOOR.SYS has " + std::to_string(in.Count()) +
                      " lines; the 52-line form (or at least its first 31 lines) is expected");
    DropResult r;
    DropFacts& f = r.facts;
    auto fail = [&r](std::string error) {
        r.error = std::move(error);
        return r;
    };
    f.format = DropFormat::DoorSys;
    long v = 0;
    // Line 1: COM0: for a local log-on, COMn: for a caller on port n.
    std::string port = Trimmed(in.Text(1));
    std::string upper = port;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (!upper.empty() && upper.back() == ':') upper.pop_back();
    if (upper.size() < 4 || upper.compare(0, 3, "COM") != 0 || !Number(upper.substr(3), v) ||
        v < 0 || v > 255)
        return Failed("DOOR.SYS line 1 (comm port) is '" + DoorText(port) +
                      "': COM0: (local) or COM1: .. COM255: expected");
    f.comPort = static_cast<int>(v);
    f.comm = v == 0 ? CommType::Local : CommType::Serial;
    r.commRead = true;
    if (!in.Get(2, "baud rate", 0, 999999999, v)) return fail(in.error);
    f.baud = static_cast<uint32_t>(v);
    if (!in.Get(4, "node number", 1, 65535, v)) return fail(in.error);
    f.node = static_cast<int>(v);
    f.name = DoorText(in.Text(10));
    if (f.name.empty()) return fail("DOOR.SYS line 10 (the caller's full name) is empty");
    f.location = DoorText(in.Text(11));
    if (!in.Get(15, "security level", 0, 65535, v)) return fail(in.error);
    f.security = static_cast<uint16_t>(v);
    if (!in.Get(19, "minutes remaining", 0, 32767, v)) return fail(in.error);
    f.minutesLeft = static_cast<int>(v);
    std::string graphics = Trimmed(in.Text(20));
    std::transform(graphics.begin(), graphics.end(), graphics.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    f.ansi = graphics != "NG" && graphics != "7E";
    if (Number(in.Text(21), v) && v > 0 && v < 256) f.screenLength = static_cast<uint16_t>(v);
    if (Number(in.Text(26), v) && v >= 0 && v <= 65535) f.userRecord = static_cast<uint16_t>(v);
    f.sysop = DoorText(in.Text(35));
    f.handleName = DoorText(in.Text(36));
    if (f.handleName.empty()) f.handleName = f.name;
    r.ok = true;
    return r;
}

std::string FindDropFile(const std::string& path) {
    return ExistingCase(path);
}

DropResult LoadDropFile(const std::string& given, HandleUse handle) {
    DropFormat format;
    if (!FormatFromName(given, format))
        return Failed("'" + given + "' is neither a DOOR32.SYS nor a DOOR.SYS");
    const std::string path = FindDropFile(given);
    std::string text, reason;
    if (!ReadTextFile(path, text, reason))
        return Failed("cannot read the drop file " + path + ": " + reason);
    DropResult r = format == DropFormat::Door32 ? ReadDoor32(text, handle) : ReadDoorSys(text);
    if (!r.ok) r.error = path + ": " + r.error;
    r.path = path;
    return r;
}

} // namespace launcher
