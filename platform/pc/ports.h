// I/O ports the system reads. Only the colour adapter's status port (3DAh)
// is modelled: its retrace bits cycle with every read, as they would on a
// running display, so a wait for a safe moment ends after a few reads.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint16_t CrtStatusPort = 0x3DA;
constexpr uint8_t StatusHRetrace = 0x01; // display enable off (horizontal or vertical retrace)
constexpr uint8_t StatusVRetrace = 0x08;

uint8_t InPort(uint16_t port);

} // namespace pc
