// The stored form of vexcfg: one 80 x 25 text screen of character and
// attribute pairs, row by row, as the colour text screen memory holds it.
// Generated at build time from vexcfg/form.txt.
#pragma once
#include <cstdint>

namespace vexcfg {

constexpr int FormColumns = 80;
constexpr int FormRows = 25;
constexpr int FormBytes = FormColumns * FormRows * 2;

extern const uint8_t CfgForm[FormBytes];

} // namespace vexcfg
