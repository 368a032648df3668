// The caller's security and time, changed in EXITINFO.BBS and DORINFO1.DEF
// together. A missing EXITINFO.BBS ends the program with exit code 5, a
// missing DORINFO1.DEF with exit code 4; any other file error is a run-time
// I/O error.
#pragma once
#include <cstdint>

namespace kit {

void SetSecurity(uint16_t level);
void AddTime(int16_t minutes);
void SubtractTime(int16_t minutes);

} // namespace kit
