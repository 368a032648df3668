// The terminal side of the kit's global state: output mode and colour, the
// caller's link, the call supervision counters and the local status line.
// One record for the whole run; the kit's start-up puts the start values in
// with TerminalStateDefaults(), the drop-file reader fills GraphicsMode,
// LocalMode, ComPort and TimeLeft.
#pragma once
#include <algorithm>
#include <cstdint>

#include "platform/runtime/pstring.h"

namespace kit {

struct TerminalStateRecord {
    // Output.
    uint8_t GraphicsMode = 0;   // 0 plain caller, 1 ANSI caller
    bool LocalMode = true;      // no remote caller: every link operation is skipped
    bool LocalDisplay = true;   // output is mirrored on the local screen
    bool StatusLineOn = false;  // local rows 24 and 25 belong to the status line
    uint8_t CurBackground = 0;  // current colour: background 0-7
    uint8_t CurForeground = 15; // foreground 0-15
    uint8_t CurBlink = 0;       // 1: blinking

    // The caller's link.
    uint8_t ComPort = 0;             // driver port number, 0 = COM1
    bool FossilPresent = false;      // the driver answered its signature
    bool OutBuffered = false;        // OUTBUFF=ON: characters queue in the driver
    uint8_t ActivateFunction = 0x1C; // activation function that answered (1Ch or 04h)

    // Supervision.
    int16_t TimeLeft = 5;        // minutes the caller has left
    uint8_t InactivityLimit = 5; // minutes a key wait may last
    uint8_t InactivityLeft = 5;  // minutes left on the current key wait
    bool KeyWaiting = false;     // true only while a key wait runs its tick
    uint16_t LastSlot = 0;       // last five-second slot of the clock of day seen by the tick
    // The call's minutes and the key wait's inactivity are counted on the
    // monotonic clock (milliseconds), so a step of the clock of day takes
    // none. Each mark is set by the first tick that needs it.
    bool MinuteMarkSet = false;
    int64_t MinuteMarkMs = 0; // where the call's current minute began
    bool IdleMarkSet = false;
    int64_t IdleMarkMs = 0; // where the current key wait began
    // The minutes left that DORINFO1.DEF said when it was last read or
    // written, and whether it has been read in this run: a later read only
    // adds what the file gained or lost since, so the count-down goes on.
    bool DropFileTimeRead = false;
    int16_t DropFileTimeLeft = 0;

    // Local status line: page templates 1..10 (index 0 unused).
    uint8_t CurrentPage = 1;
    pc::PString<78> StatusTop[11];
    pc::PString<78> StatusBottom[11];
};

inline TerminalStateRecord TerminalState;

// Minutes as the 16-bit counts hold them: a sum that would pass the largest
// or the smallest value stops there instead of wrapping.
inline int16_t ClampMinutes(long minutes) {
    return static_cast<int16_t>(std::clamp<long>(minutes, INT16_MIN, INT16_MAX));
}

// Start values of every field; part of the kit's start-up.
inline void TerminalStateDefaults() {
    TerminalState = TerminalStateRecord{};
}

} // namespace kit
