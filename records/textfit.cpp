#include "records/textfit.h"

#include <algorithm>

namespace liner {

namespace {

constexpr size_t MaxText = 255;

// The first count characters (none for a count below 1), as a copy of a
// string of at most 255 characters gives them.
std::string FirstOf(std::string_view text, int count) {
    if (count <= 0) return {};
    return std::string(text.substr(0, std::min<size_t>(static_cast<size_t>(count), MaxText)));
}

std::string Cut(std::string s) {
    if (s.size() > MaxText) s.resize(MaxText);
    return s;
}

} // namespace

int CountCodes(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return 0;
    std::string copy(text);
    int count = 0;
    for (size_t at = copy.find(pattern); at != std::string::npos; at = copy.find(pattern)) {
        copy.erase(at, pattern.size());
        ++count;
    }
    return count;
}

std::string PadName(std::string_view text, int width) {
    std::string s = Cut(std::string(text) + std::string(46, '\xFA'));
    if (s.size() < 70) s = Cut(s + std::string(40, ' '));
    return FirstOf(s, width + 4 * CountCodes(text, ColorCodeLead));
}

std::string PadVisible(std::string_view text, int width) {
    int length = width + 4 * CountCodes(text, ColorCodeLead);
    std::string s(text.substr(0, MaxText));
    if (length > 0 && s.size() < static_cast<size_t>(length))
        s.append(static_cast<size_t>(length) - s.size(), ' ');
    return FirstOf(s, length);
}

std::string WithoutColorCodes(std::string_view text) {
    std::string shown(text);
    for (size_t p = shown.find(ColorCodeLead); p != std::string::npos;
         p = shown.find(ColorCodeLead, p > 0 ? p - 1 : 0))
        shown.erase(p, std::min<size_t>(4, shown.size() - p));
    return shown;
}

} // namespace liner
