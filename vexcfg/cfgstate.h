// The state of vexcfg: the record being edited and the last key of the
// numeric and toggle fields, both global for the whole run.
#pragma once
#include "liner/records/configrecord.h"

#include <cstdint>
#include <initializer_list>

namespace vexcfg {

extern liner::ConfigRecord Config;
// The last key that WaitKeyIn accepted; the field walk looks for Esc here.
extern char LastKey;

constexpr const char* ConfigFileName = "vexline.cfg";

// Keys as the local keyboard delivers them (characters, or the scan code
// that follows a 0 for an extended key).
constexpr char KeyBackspace = 8;
constexpr char KeyEnter = 13;
constexpr char KeyEsc = 27;
constexpr char KeySpace = 32;
constexpr char ScanF1 = 59;
constexpr char ScanF2 = 60;
constexpr char ScanLeft = 75;
constexpr char ScanRight = 77;
constexpr char ScanDelete = 83;

// A set of characters, as WaitKeyIn takes it.
class KeySet {
  public:
    constexpr KeySet(std::initializer_list<char> keys) {
        for (char k : keys) {
            auto c = static_cast<uint8_t>(k);
            bits_[c / 64] |= uint64_t(1) << (c % 64);
        }
    }
    constexpr bool Has(char k) const {
        auto c = static_cast<uint8_t>(k);
        return (bits_[c / 64] >> (c % 64)) & 1;
    }

  private:
    uint64_t bits_[4] = {};
};

} // namespace vexcfg
