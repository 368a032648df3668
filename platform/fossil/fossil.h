// The FOSSIL driver of the platform layer: interrupt 14h answered for Linux
// connections. Which connection is which port comes from the environment
// variable VEX_FOSSIL (syntax in README.md); by default every port is the
// program's standard input and output.
//
// Functions answered (AH, port in DX, 0 = COM1):
//   00h set baud rate (ignored; returns the status)  01h send, waiting for room
//   02h receive, waiting (AX = 0 when the caller is gone and nothing is left)
//   03h status: AH bit 0 input waiting, bit 5 room in the transmit buffer,
//       bit 6 transmit buffer empty (drained to the OS); AL bit 7 carrier
//       detect, bit 3 always set
//   04h, 1Ch activate: AX = 1954h, BL = 1Ch (highest function), BH = 5
//       (DX = 00FFh addresses no port and still answers 1954h)
//   05h deactivate   06h DTR (AL 0 lower, 1 raise)   08h wait until sent
//   09h purge output   0Ah purge input   0Bh send, no wait (AX = 1 taken)
//   0Ch peek (AX = FFFFh when nothing waits)   0Fh flow control (AL bit 1
//       CTS/RTS)   18h read block, 19h write block (CX count, buffer in
//       Registers::far; AX = characters moved)
// A port whose link cannot be opened is not answered: the registers come
// back unchanged, so activation does not return 1954h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// Reads VEX_FOSSIL, opens the links it names and puts the driver on
// interrupt 14h. Mistakes in the variable and links that cannot be opened
// are reported on standard error.
void InstallFossilDriver();

// True when some port is the program's own standard input or output: the
// local display must then keep off that terminal.
bool FossilUsesStandardStreams();
bool FossilPortUsesStandardStreams(uint8_t port);
// True when the program's standard error is the caller's line (the same
// terminal, socket or file as a port's link): a message for the sysop then
// must not go there.
bool FossilSharesStandardError();

// The descriptors a child program that talks to the caller (a transfer
// protocol, a chat program) gets as its standard input and output: for a
// link on the program's standard streams 0 and 1, else the link's own.
// False for a port without a link.
bool FossilPortDescriptors(uint8_t port, int& in, int& out);

// --- for tests and benchmarks ---------------------------------------------------

// Replaces the configuration by config (VEX_FOSSIL syntax) and puts the
// driver on interrupt 14h. Returns false when something could not be used;
// the messages (one per line) go to *messages instead of standard error.
bool ConfigureFossilDriver(std::string_view config, std::string* messages = nullptr);
// Closes every link (terminal settings put back); no port is answered.
void ResetFossilDriver();

struct FossilCounters {
    uint64_t writeCalls = 0; // write system calls to callers
    uint64_t bytesWritten = 0;
    uint64_t readCalls = 0;
    uint64_t bytesRead = 0;
};
FossilCounters FossilStats();
void ResetFossilStats();

constexpr size_t FossilTransmitBufferSize = 65536;
constexpr size_t FossilReceiveBufferSize = 4096;

} // namespace pc
