// The caller's link: the door's thin layer over the FOSSIL driver on
// interrupt 14h. Every operation answers without calling the driver when
// TerminalState.LocalMode is on.
#pragma once
#include <cstdint>
#include <string_view>

namespace kit {

// Driver function numbers (AH).
enum FossilFunction : uint8_t {
    FossilReceiveWait = 0x02,
    FossilStatus = 0x03,
    FossilActivate = 0x04,
    FossilDtr = 0x06,
    FossilTransmitNoWait = 0x0B,
    FossilFlowControl = 0x0F,
    FossilWriteBlock = 0x19,
    FossilActivateExt = 0x1C,
};
constexpr uint16_t FossilSignature = 0x1954;
constexpr uint16_t FossilNoPort = 0x00FF;

// Status bits of function 03h.
constexpr uint16_t StatusInputWaiting = 0x0100; // AH bit 0
constexpr uint16_t StatusOutputEmpty = 0x4000;  // AH bit 6
constexpr uint16_t StatusCarrier = 0x0080;      // AL bit 7

// Activates the driver on ComPort; then CTS/RTS flow control unless
// OutBuffered. Returns FossilPresent.
bool OpenComm();
void FossilInit(uint8_t port);
char ReceiveChar(uint8_t port);
bool PortStatus(uint8_t port); // a character is waiting
bool CharWaiting();            // PortStatus on ComPort
bool CarrierDetect();
bool OutputEmpty();
void SetDtr(bool on);
void EnableFlowControl();
// One character with the no-wait transmit and a time-out of about a minute
// of clock changes; ends the program with exit code 7 when it runs out.
// While the door ends (its exit procedure runs) a character that runs out
// of time is dropped instead.
void SendChar(char ch);
// The send time-out shared by SendChar and the block writes of SendString:
// the clock changes are counted from the moment output stopped moving, over
// all sends. SendMoved: the driver took something. SendTimedOut: the driver
// took nothing; false while time is left, true when an ending door is to
// give up; otherwise the door ends with exit code 7.
void SendMoved();
bool SendTimedOut();
// Starts the count afresh (activation does, and tests).
void ResetSendStall();
// Waits until the driver has sent everything queued for the caller, within
// the same send time-out: before a child program takes over the terminal
// or the line, nothing the door sent may be left waiting in the driver.
void WaitOutputSent();
// Drops DTR for 700 ms, logs, sets local mode, ends with exit code 10.
[[noreturn]] void HangUp();

// Function 19h: hands the driver up to count characters; returns how many
// it took.
uint16_t WriteBlock(const char* data, uint16_t count);

} // namespace kit
