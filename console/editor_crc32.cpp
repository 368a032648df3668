#include "console/editor_crc32.h"

#include <array>

namespace console {

namespace {

constexpr uint32_t Polynomial = 0xEDB88320;

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? Polynomial ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> Table = MakeTable();
static_assert(Table[1] == 0x77073096 && Table[255] == 0x2D02EF8D);

} // namespace

uint32_t UpdateCrc32(uint32_t crc, const void* buffer, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < count; ++i) crc = Table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

} // namespace console
