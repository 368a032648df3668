#include "records/originbook.h"

#include "platform/files/wholefile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace liner {

namespace {

constexpr int64_t Hour = 3600;

// A text of the book: no tab, no line end, no control character.
std::string Clean(std::string_view text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

} // namespace

void OriginBook::Load(const std::string& path) {
    origins_.clear();
    changed_ = false;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const size_t tab1 = line.find('\t');
        if (tab1 == std::string::npos || tab1 == 0) continue;
        const size_t tab2 = line.find('\t', tab1 + 1);
        KnownOrigin o;
        o.bbsName = Clean(
            line.substr(tab1 + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab1 - 1));
        if (tab2 != std::string::npos) {
            std::istringstream times(line.substr(tab2 + 1));
            for (long long t; times >> t;) o.arrivals.push_back(t);
            std::sort(o.arrivals.begin(), o.arrivals.end());
        }
        o.lastHeard = o.arrivals.empty() ? 0 : o.arrivals.back();
        origins_[Clean(line.substr(0, tab1))] = std::move(o);
    }
}

bool OriginBook::Save(const std::string& path) const {
    std::string text;
    for (const auto& [address, o] : origins_) {
        text += address + '\t' + o.bbsName + '\t';
        for (size_t i = 0; i < o.arrivals.size(); ++i)
            text += (i ? " " : "") + std::to_string(o.arrivals[i]);
        text += '\n';
    }
    return pc::ReplaceWholeFile(path, text.data(), text.size());
}

std::string OriginBook::NameOf(std::string_view address) const {
    const auto at = origins_.find(address);
    return at == origins_.end() ? "" : at->second.bbsName;
}

void OriginBook::Heard(const std::string& address, std::string_view bbsName, int64_t nowUtc) {
    KnownOrigin& o = origins_[Clean(address)];
    const std::string name = Clean(bbsName);
    if (!name.empty() && o.bbsName != name) {
        o.bbsName = name;
        changed_ = true;
    }
    o.lastHeard = nowUtc;
    if (origins_.size() > OriginBookSize) {
        auto oldest = std::min_element(origins_.begin(), origins_.end(), [](auto& a, auto& b) {
            return a.second.lastHeard < b.second.lastHeard;
        });
        origins_.erase(oldest);
    }
    changed_ = true;
}

int OriginBook::ShownInHour(const std::string& address, int64_t nowUtc) const {
    const auto at = origins_.find(address);
    if (at == origins_.end()) return 0;
    return static_cast<int>(std::count_if(at->second.arrivals.begin(), at->second.arrivals.end(),
                                          [&](int64_t t) { return t > nowUtc - Hour; }));
}

void OriginBook::Shown(const std::string& address, int64_t nowUtc) {
    std::vector<int64_t>& times = origins_[Clean(address)].arrivals;
    std::erase_if(times, [&](int64_t t) { return t <= nowUtc - Hour; });
    times.push_back(nowUtc);
    changed_ = true;
}

} // namespace liner
