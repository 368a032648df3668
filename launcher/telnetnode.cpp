#include "launcher/telnetnode.h"

#include "kit/state/dorinfofile.h"
#include "kit/state/textroutines.h"
#include "launcher/dropfile.h"
#include "launcher/writeback.h"

#include <map>

namespace launcher {

namespace {

constexpr uint8_t Esc = 0x1B, Cr = 13, Lf = 10, Bs = 8, Del = 127;

std::string EntryKey(const liner::LinerStoreRecord& wall, int slot) {
    return wall.Names[slot].str() + '\0' + wall.Lines[slot].str() + '\0' + wall.Colors[slot].str();
}

} // namespace

std::string ComparableName(const std::string& name) {
    std::string out;
    for (char c : kit::UpperText(name)) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

HandleRules RulesFor(const Settings& settings, const std::vector<std::string>& sysopNames) {
    HandleRules rules;
    for (const std::string& name : settings.reservedNames) rules.refused.push_back(name);
    if (!settings.sysop.empty()) rules.refused.push_back(settings.sysop);
    for (const std::string& name : sysopNames)
        if (!ComparableName(name).empty()) rules.refused.push_back(name);
    return rules;
}

std::string CleanHandle(const std::string& handle) {
    return Trimmed(handle);
}

std::string HandleRefusal(const std::string& handle, const HandleRules& rules) {
    const std::string clean = CleanHandle(handle);
    if (clean.size() < HandleShortest || clean.size() > HandleLongest)
        return "A handle takes " + std::to_string(HandleShortest) + " to " +
               std::to_string(HandleLongest) + " characters.";
    for (char c : clean)
        if (static_cast<uint8_t>(c) < 32 || static_cast<uint8_t>(c) == Del)
            return "A handle holds no control characters.";
    const std::string wanted = ComparableName(clean);
    for (const std::string& name : rules.refused)
        if (ComparableName(name) == wanted) return "That name is not free; please choose another.";
    return {};
}

bool HandleEntry::Feed(uint8_t byte, std::string& echo) {
    const bool afterCr = afterCr_;
    afterCr_ = false;
    switch (escape_) {
    case Escape::Begun:
        escape_ = Escape::None;
        if (byte == '[' || byte == 'O') {
            escape_ = Escape::Sequence;
            return false;
        }
        break; // a lone Esc is dropped; the byte counts
    case Escape::Sequence:
        if (byte >= 0x40 && byte <= 0x7E) escape_ = Escape::None;
        return false;
    case Escape::None: break;
    }
    if (byte == Cr || (byte == Lf && !afterCr)) {
        afterCr_ = byte == Cr;
        echo += "\r\n";
        return true;
    }
    if (byte == Esc) {
        escape_ = Escape::Begun;
        return false;
    }
    if (byte == Bs || byte == Del) {
        if (!text_.empty()) {
            text_.pop_back();
            echo += "\b \b";
        }
        return false;
    }
    if (byte < 32 || text_.size() >= HandleLongest) return false;
    text_ += static_cast<char>(byte);
    echo += static_cast<char>(byte);
    return false;
}

std::string CallerAddress(const std::string& peer, const char* remoteAddr, const char* socatPeer) {
    if (!peer.empty()) return peer;
    if (remoteAddr && *remoteAddr) return remoteAddr;
    if (socatPeer && *socatPeer) return socatPeer;
    return {};
}

std::string SourceKey(const std::string& address) {
    if (address.empty()) return "local";
    std::string a = address;
    const std::string mapped = "::ffff:";
    if (a.size() > mapped.size() && kit::UpperText(a.substr(0, mapped.size())) == "::FFFF:" &&
        a.find('.') != std::string::npos)
        a.erase(0, mapped.size());
    if (a.size() > 45 || a.find_first_not_of("0123456789abcdefABCDEF.:") != std::string::npos)
        return "other";
    return kit::UpperText(a);
}

int MinutesToWait(int64_t lastLine, int64_t now, int intervalMinutes) {
    if (lastLine <= 0 || intervalMinutes <= 0) return 0;
    const int64_t left = lastLine + int64_t{intervalMinutes} * 60 - now;
    if (left <= 0) return 0;
    // A clock set back counts as no more than the whole interval.
    if (left > int64_t{intervalMinutes} * 60) return intervalMinutes;
    return static_cast<int>((left + 59) / 60);
}

bool LineAdded(const liner::LinerStoreRecord& before, const liner::LinerStoreRecord& after,
               const std::string& handle) {
    std::map<std::string, int> had;
    for (int slot = 0; slot < liner::SlotCount; ++slot)
        if (!before.Names[slot].empty()) ++had[EntryKey(before, slot)];
    const std::string signer = ComparableName(handle);
    for (int slot = 0; slot < liner::SlotCount; ++slot) {
        if (after.Names[slot].empty()) continue;
        int& count = had[EntryKey(after, slot)];
        if (count > 0) {
            --count;
            continue;
        }
        if (ComparableName(after.Names[slot].str()) == signer) return true;
    }
    return false;
}

std::string DorinfoWithName(const std::string& dorinfo, const std::string& handle) {
    const size_t blank = handle.find(' ');
    const std::string first = handle.substr(0, blank);
    const std::string last = blank == std::string::npos ? std::string{} : handle.substr(blank + 1);
    kit::DorinfoLines lines = kit::DorinfoFromText(dorinfo);
    lines.Line[6] = first;
    lines.Line[7] = last;
    return kit::DorinfoText(lines);
}

void SetCallerName(kit::ExitInfoRecord& info, const std::string& handle) {
    info.Name = handle;
    info.Handle = handle;
}

std::vector<std::string> TemplateSysops(const std::string& dorinfo,
                                        const std::string& sysopInConfigRa) {
    const std::vector<std::string> lines = SplitLines(dorinfo);
    std::string sysop = lines.size() >= 2 ? Trimmed(lines[1]) : std::string{};
    if (lines.size() >= 3 && !Trimmed(lines[2]).empty()) sysop += " " + Trimmed(lines[2]);
    std::vector<std::string> names;
    if (!sysop.empty()) names.push_back(sysop);
    if (!Trimmed(sysopInConfigRa).empty()) names.push_back(sysopInConfigRa);
    return names;
}

} // namespace launcher
