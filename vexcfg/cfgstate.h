// The state of vexcfg: the record being edited and the last key of the
// numeric and toggle fields, both global for the whole run.
#pragma once
#include "records/configrecord.h"

#include <cstdint>
#include <initializer_list>

namespace vexcfg {

extern liner::ConfigRecord Config;
// The last key that WaitKeyIn accepted; the field walk looks for Esc here.
extern char LastKey;

constexpr const char* ConfigFileName = "vexline.cfg";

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
