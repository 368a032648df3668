#include "launcher/settings.h"

#include "launcher/dropfile.h"
#include "launcher/textfile.h"

#include <filesystem>
#include <vector>

namespace launcher {

namespace {

bool YesNo(const std::string& value, bool& out) {
    if (value == "yes" || value == "on" || value == "1") return out = true, true;
    if (value == "no" || value == "off" || value == "0") return out = false, true;
    return false;
}

// A whole number of minutes up to a week.
bool Minutes(const std::string& value, int& out) {
    if (value.empty() || value.size() > 5 ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int v = std::stoi(value);
    if (v > 7 * 24 * 60) return false;
    out = v;
    return true;
}

// A link the FOSSIL driver's syntax takes as one entry: no ',' or ';'.
bool PlainLink(const std::string& link) {
    return !link.empty() && link.find_first_of(",;") == std::string::npos;
}

} // namespace

SettingsResult ReadSettings(const std::string& text, const std::string& fileName) {
    SettingsResult r;
    Settings& s = r.settings;
    std::vector<std::string> lines = SplitLines(text);
    for (size_t n = 1; n <= lines.size(); ++n) {
        std::string line = Trimmed(lines[n - 1]);
        if (line.empty() || line[0] == '#') continue;
        const std::string where = fileName + " line " + std::to_string(n) + ": ";
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            r.error = where + "'key = value' expected";
            return r;
        }
        std::string key = Trimmed(line.substr(0, eq)), value = Trimmed(line.substr(eq + 1));
        bool fits = value.size() <= 60; // the longest CONFIG.RA text
        if (key == "sysop" && value.size() <= 35)
            s.sysop = value;
        else if (key == "bbs-name" && fits)
            s.bbsName = value;
        else if (key == "chat" && fits)
            s.chat = value;
        else if (key.rfind("command", 0) == 0 && key.size() > 7 && fits) {
            std::string digits = key.substr(7);
            int k =
                digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 2
                    ? std::stoi(digits)
                    : 0;
            if (k < 1 || k > 10) {
                r.error = where + "unknown key '" + key + "' (command1 .. command10)";
                return r;
            }
            s.commands[static_cast<size_t>(k - 1)] = value;
        } else if (key == "doorsys-link" && PlainLink(value))
            s.doorsysLink = value;
        else if (key == "telnet" && YesNo(value, s.telnet)) {
        } else if (key == "utf8" && YesNo(value, s.utf8)) {
        } else if (key == "telnet-line-interval" && Minutes(value, s.lineIntervalMinutes)) {
        } else if (key == "telnet-reserved-name" && !value.empty() && value.size() <= 25) {
            s.reservedNames.push_back(value);
        } else if (key == "sysop" || key == "bbs-name" || key == "chat" || key == "doorsys-link" ||
                   key == "telnet" || key == "utf8" || key == "telnet-line-interval" ||
                   key == "telnet-reserved-name" || key.rfind("command", 0) == 0) {
            r.error = where + "the value of '" + key + "' does not fit";
            return r;
        } else {
            r.error = where + "unknown key '" + key + "'";
            return r;
        }
    }
    r.ok = true;
    return r;
}

SettingsResult LoadSettings(const std::string& named, const std::string& door, bool stdio) {
    namespace fs = std::filesystem;
    std::string file = named;
    const fs::path beside = fs::path(door).parent_path() / "vexline-launch.conf";
    std::error_code ec;
    if (file.empty() && fs::exists(beside, ec)) file = beside.string();
    SettingsResult r;
    if (!file.empty()) {
        std::string text, reason;
        if (!ReadTextFile(file, text, reason)) {
            r.error = "cannot read the setting " + file + ": " + reason;
            return r;
        }
        r = ReadSettings(text, file);
        if (!r.ok) return r;
    }
    r.settings.stdio = stdio;
    r.ok = true;
    return r;
}

} // namespace launcher
