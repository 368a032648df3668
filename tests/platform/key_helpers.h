// PC key words in tests: shown as hexadecimal, so that a failed comparison
// tells which keys came.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testkeys {

// "3B00 1C0D " for F1 and Enter.
inline std::string Hex(const std::vector<uint16_t>& keys) {
    std::string s;
    char buf[8];
    for (uint16_t k : keys) {
        std::snprintf(buf, sizeof buf, "%04X ", k);
        s += buf;
    }
    return s;
}

} // namespace testkeys
