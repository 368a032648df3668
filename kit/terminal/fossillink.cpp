#include "kit/terminal/fossillink.h"

#include "kit/state/clocktext.h"
#include "kit/state/debuglog.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/delay.h"
#include "kit/terminal/supervision.h"
#include "kit/terminal/timeslice.h"
#include "platform/pc/intr.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

#include <cstdlib>

namespace kit {

namespace {

// One driver call: function in AH, port in DX, AL as given, every other
// register zero.
pc::Registers Fossil(uint8_t function, uint16_t port, uint8_t al = 0) {
    pc::Registers r;
    r.ax = pc::Word(function, al);
    r.dx = port;
    pc::Intr(0x14, r);
    return r;
}

uint16_t Status() {
    return Fossil(FossilStatus, TerminalState.ComPort).ax;
}

bool Activate(uint8_t function, uint16_t port) {
    return Fossil(function, port).ax == FossilSignature;
}

// The bound of the send time-out: more than 60 changes of the time-of-day
// text, about a minute. A test setting, never a sysop's: VEX_TEST_SEND_STALL
// = N (1 to 59) makes it more than N changes, so that the end-to-end test
// of a caller who never reads ends in seconds.
int StallBound() {
    static const int bound = [] {
        const int n = std::atoi(pc::GetEnv("VEX_TEST_SEND_STALL").c_str());
        return n >= 1 && n < 60 ? n : 60;
    }();
    return bound;
}

// The clock changes seen while output has not moved, counted across sends,
// so that a caller who stops reading meets one bound however the door's
// output is cut into characters and strings.
struct SendStall {
    std::string last;
    int count = 0;
    void Look() {
        std::string now = TimeText();
        if (count == 0 && last.empty()) {
            last = now;
            return;
        }
        if (now != last) {
            ++count;
            last = now;
        }
    }
    bool Expired() const { return count > StallBound(); }
    void Moved() { *this = SendStall{}; }
} stall;

} // namespace

void FossilInit(uint8_t port) {
    TerminalStateRecord& t = TerminalState;
    ResetSendStall();
    if (t.LocalMode) {
        t.FossilPresent = true;
        return;
    }
    uint8_t function = FossilActivateExt;
    t.FossilPresent = Activate(function, FossilNoPort);
    if (!t.FossilPresent) {
        function = FossilActivate;
        t.FossilPresent = Activate(function, FossilNoPort);
    }
    t.ActivateFunction = function;
    t.FossilPresent = Activate(function, port);
}

bool OpenComm() {
    FossilInit(TerminalState.ComPort);
    if (!TerminalState.OutBuffered) EnableFlowControl();
    return TerminalState.FossilPresent;
}

char ReceiveChar(uint8_t port) {
    if (TerminalState.LocalMode) return 0;
    return static_cast<char>(pc::Lo(Fossil(FossilReceiveWait, port).ax));
}

bool PortStatus(uint8_t port) {
    if (TerminalState.LocalMode) return false;
    return (Fossil(FossilStatus, port).ax & StatusInputWaiting) != 0;
}

bool CharWaiting() {
    return PortStatus(TerminalState.ComPort);
}

bool CarrierDetect() {
    if (TerminalState.LocalMode) return true;
    return (Status() & StatusCarrier) != 0;
}

bool OutputEmpty() {
    if (TerminalState.LocalMode) return true;
    return (Status() & StatusOutputEmpty) != 0;
}

void SetDtr(bool on) {
    if (TerminalState.LocalMode) return;
    Fossil(FossilDtr, TerminalState.ComPort, on ? 1 : 0);
}

void EnableFlowControl() {
    if (TerminalState.LocalMode) return;
    Fossil(FossilFlowControl, TerminalState.ComPort, 0x02);
}

void SendChar(char ch) {
    if (TerminalState.LocalMode) return;
    // Unbuffered output: every character leaves the driver before the next
    // is queued. The wait counts into the same bound as the transmit below;
    // a buffer that never drains then leaves the decision to the transmit.
    if (!TerminalState.OutBuffered) {
        while (!OutputEmpty()) {
            stall.Look();
            if (stall.Expired()) break;
            GiveUpTimeSlice();
        }
        if (!stall.Expired()) stall.Moved();
    }
    for (;;) {
        uint16_t taken =
            Fossil(FossilTransmitNoWait, TerminalState.ComPort, static_cast<uint8_t>(ch)).ax;
        if (taken == 1) {
            if (!stall.Expired()) stall.Moved();
            return;
        }
        if (SendTimedOut()) return;
        GiveUpTimeSlice();
    }
}

void ResetSendStall() {
    stall.Moved();
}

void WaitOutputSent() {
    if (TerminalState.LocalMode) return;
    while (!OutputEmpty()) {
        if (SendTimedOut()) return;
        GiveUpTimeSlice();
    }
    SendMoved();
}

void SendMoved() {
    if (!stall.Expired()) stall.Moved();
}

bool SendTimedOut() {
    stall.Look();
    if (!stall.Expired()) return false;
    // An ending door gives up what its caller does not take; otherwise the
    // door ends here.
    if (DoorEnding()) return true;
    pc::Halt(ExitCannotSend);
}

uint16_t WriteBlock(const char* data, uint16_t count) {
    pc::Registers r;
    r.ax = pc::Word(FossilWriteBlock, 0);
    r.cx = count;
    r.dx = TerminalState.ComPort;
    r.far = const_cast<char*>(data);
    pc::Intr(0x14, r);
    // A driver never takes more than it was offered.
    return r.ax < count ? r.ax : count;
}

void HangUp() {
    SetDtr(false);
    Delay(700);
    SetDtr(true);
    Delay(700);
    WriteLog("Hanging up...");
    TerminalState.LocalMode = true;
    pc::Halt(ExitHungUp);
}

} // namespace kit
