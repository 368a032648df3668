#include "records/originbook.h"

#include "platform/files/wholefile.h"

#include <algorithm>
#include <cstdio>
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
        std::vector<std::string> fields;
        for (size_t at = tab1 + 1;;) {
            const size_t tab = line.find('\t', at);
            fields.push_back(line.substr(at, tab == std::string::npos ? tab : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        KnownOrigin o;
        o.bbsName = Clean(fields[0]);
        if (fields.size() > 1) {
            std::istringstream times(fields[1]);
            for (long long t; times >> t;) o.arrivals.push_back(t);
            std::sort(o.arrivals.begin(), o.arrivals.end());
        }
        if (fields.size() > 2) {
            std::istringstream waiting(fields[2]);
            for (std::string w; waiting >> w;) {
                char* end = nullptr;
                const unsigned long serial = std::strtoul(w.c_str(), &end, 16);
                if (*end != '@' || serial == 0 || serial > 0xFFFFFFFFul) continue;
                o.retractions.push_back(
                    {static_cast<uint32_t>(serial), std::strtoll(end + 1, nullptr, 10)});
            }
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
        text += '\t';
        for (size_t i = 0; i < o.retractions.size(); ++i) {
            char serial[16];
            std::snprintf(serial, sizeof serial, "%08x", o.retractions[i].serial);
            text +=
                (i ? " " : "") + std::string(serial) + "@" + std::to_string(o.retractions[i].since);
        }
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

void OriginBook::RetractionWaits(const std::string& address, uint32_t serial, int64_t nowUtc) {
    auto& waiting = origins_[Clean(address)].retractions;
    std::erase_if(waiting, [&](const KnownOrigin::Waiting& w) {
        return w.since < nowUtc - RetractionWaitSeconds || w.serial == serial;
    });
    waiting.push_back({serial, nowUtc});
    if (waiting.size() > RetractionsWaiting) waiting.erase(waiting.begin());
    changed_ = true;
}

bool OriginBook::TakeWaitingRetraction(const std::string& address, uint32_t serial) {
    const auto at = origins_.find(address);
    if (at == origins_.end()) return false;
    auto& waiting = at->second.retractions;
    const auto w = std::find_if(waiting.begin(), waiting.end(),
                                [&](const KnownOrigin::Waiting& r) { return r.serial == serial; });
    if (w == waiting.end()) return false;
    waiting.erase(w);
    changed_ = true;
    return true;
}

} // namespace liner
