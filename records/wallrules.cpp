#include "records/wallrules.h"

#include <fstream>

namespace liner {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

std::string Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return "";
    const size_t last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

std::vector<std::string> ListIn(const std::string& path) {
    std::vector<std::string> list;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const std::string item = Trimmed(line);
        if (!item.empty() && item[0] != '#') list.push_back(Lowered(item));
    }
    return list;
}

// A character that can be part of a word: letters and digits, and the
// letters of CP437's upper half.
bool WordChar(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || b >= 0x80;
}

// The name without its embedded colour codes (Ctrl-K, "[", two digits).
std::string WithoutCodes(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\x0B' && i + 3 < name.size() && name[i + 1] == '[') {
            i += 3;
            continue;
        }
        out += name[i];
    }
    return out;
}

} // namespace

WallRules LoadWallRules(const std::string& directory) {
    std::string dir = directory;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return {ListIn(dir + BannedNamesFileName), ListIn(dir + RefusedWordsFileName),
            ListIn(dir + RefusedOriginsFileName)};
}

bool NameBanned(const WallRules& rules, std::string_view name) {
    const std::string n = Lowered(Trimmed(WithoutCodes(name)));
    if (n.empty()) return false;
    for (const std::string& banned : rules.bannedNames)
        if (banned == n) return true;
    return false;
}

std::string RefusedWordIn(const WallRules& rules, std::string_view line) {
    const std::string text = Lowered(line);
    for (const std::string& entry : rules.refusedWords) {
        const bool prefix = entry.size() > 1 && entry.back() == '*';
        const std::string word = prefix ? entry.substr(0, entry.size() - 1) : entry;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            const bool startsWord = at == 0 || !WordChar(text[at - 1]) || !WordChar(word.front());
            const size_t end = at + word.size();
            const bool endsWord =
                prefix || end >= text.size() || !WordChar(text[end]) || !WordChar(word.back());
            if (startsWord && endsWord) return std::string(line.substr(at, word.size()));
        }
    }
    return "";
}

bool OriginRefused(const WallRules& rules, std::string_view address, std::string_view bbsName) {
    const std::string a = Lowered(address), name = Lowered(Trimmed(bbsName));
    for (const std::string& entry : rules.refusedOrigins) {
        if (entry.size() > 1 && entry.back() == '*') {
            if (a.rfind(entry.substr(0, entry.size() - 1), 0) == 0) return true;
        } else if (entry == a || (!name.empty() && entry == name)) {
            return true;
        }
    }
    return false;
}

} // namespace liner
