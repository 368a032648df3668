// The check value of a caller's password, as EXITINFO.BBS stores it: the
// table-driven CRC-32 of IEEE 802.3 (reflected polynomial EDB88320h).
#pragma once
#include <cstddef>
#include <cstdint>

namespace console {

// Runs count bytes through the CRC register crc, one byte at a time:
// crc := Table[(crc xor byte) and FFh] xor (crc shr 8). There is no final
// inversion: started with FFFFFFFFh, the result is the bitwise complement
// of the standard CRC-32 of the bytes.
uint32_t UpdateCrc32(uint32_t crc, const void* buffer, size_t count);

} // namespace console
