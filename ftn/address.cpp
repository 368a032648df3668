#include "ftn/address.h"

#include <charconv>

namespace ftn {

namespace {

// Reads a decimal number of 1 to 5 digits up to 65535 at text[at].
bool Number(std::string_view text, size_t& at, uint16_t& out) {
    unsigned value = 0;
    const char* first = text.data() + at;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ec != std::errc() || end == first || end - first > 5 || value > 65535) return false;
    at += static_cast<size_t>(end - first);
    out = static_cast<uint16_t>(value);
    return true;
}

bool Expect(std::string_view text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

} // namespace

std::optional<Address> ParseAddress(std::string_view text) {
    const size_t domain = text.find('@');
    if (domain != std::string_view::npos) text = text.substr(0, domain);
    Address a;
    size_t at = 0;
    if (!Number(text, at, a.zone) || !Expect(text, at, ':') || !Number(text, at, a.net) ||
        !Expect(text, at, '/') || !Number(text, at, a.node))
        return std::nullopt;
    if (at < text.size() && (!Expect(text, at, '.') || !Number(text, at, a.point)))
        return std::nullopt;
    if (at != text.size()) return std::nullopt;
    return a;
}

std::string FormatAddress(const Address& a) {
    std::string s =
        std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
    if (a.point != 0) s += "." + std::to_string(a.point);
    return s;
}

Address BossOf(const Address& a) {
    Address boss = a;
    boss.point = 0;
    return boss;
}

std::string Format2DList(const std::vector<Address>& list) {
    std::string out;
    bool first = true;
    uint16_t net = 0;
    for (const Address& a : list) {
        if (!first) out += ' ';
        if (first || a.net != net) out += std::to_string(a.net) + "/";
        out += std::to_string(a.node);
        net = a.net;
        first = false;
    }
    return out;
}

std::vector<Address> Parse2DList(std::string_view text) {
    std::vector<Address> list;
    uint16_t net = 0;
    bool haveNet = false;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(at, end - at);
        at = end;
        if (word.empty()) continue;
        Address a;
        size_t p = 0;
        const size_t slash = word.find('/');
        if (slash != std::string_view::npos) {
            if (!Number(word, p, a.net) || p != slash) continue;
            ++p;
            net = a.net;
            haveNet = true;
        } else if (!haveNet) {
            continue;
        }
        a.net = net;
        if (!Number(word, p, a.node) || p != word.size()) continue;
        list.push_back(a);
    }
    return list;
}

} // namespace ftn
