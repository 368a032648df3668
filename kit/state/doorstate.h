// DoorState: the door kit's one global record about the caller and the BBS,
// the kit's own switches and what start-up learned about the machine. It
// lives for the whole run as the global `Door`. The kit's start-up
// (StartKit) gives every field its default; GetDorinfo fills the caller and
// BBS fields from the drop files; the rest of the program reads the fields
// directly. The terminal side keeps its own fields in TerminalState.
#pragma once
#include "kit/state/exitinfo.h"
#include "platform/runtime/pstring.h"

#include <cstdint>

namespace kit {

using ExitHookProc = void (*)();

struct DoorStateRecord {
    // Caller.
    pc::PString<35> UserName;      // first and last name, ProperCase
    pc::PString<35> UserFirstName; // as the drop file gives it
    pc::PString<35> UserLastName;  // may be empty
    pc::PString<255> UserLocation;
    uint16_t SecurityLevel = 0; // changed only through SetSecurity
    pc::PString<35> BaudText;   // line 5 of DORINFO1.DEF, trimmed
    pc::PString<8> FlagText[4]; // flag sets A to D ([0] is A), "X" set, "-" clear
    uint8_t ScreenLength = 24;  // caller's screen length in lines
    ExitInfoRecord ExitInfo;    // as last read from EXITINFO.BBS

    // BBS.
    pc::PString<255> BBSName;  // upper case
    pc::PString<35> SysopName; // ProperCase
    pc::PString<3> ThisNode;   // three digits with leading zeros, "001" at start

    // Kit.
    bool DebugLog = false;      // append a line per kit step to DEBUG<node>.WKD
    pc::PString<79> ProgramDir; // program's directory with trailing backslash (<= 67 used)
    pc::PString<20> DoorName;   // the application's title for the status line
    pc::PString<10> StartTime;  // hh:mm:ss when the kit started
    pc::PString<20> StartDate;  // MM-DD-YY when the kit started
    ExitHookProc ExitHook =
        nullptr; // called by the kit's exit procedure; never null after start-up

    // Machine.
    bool DESQviewPresent = false;
    uint16_t BaseVideoSegment = 0xB800; // B000h in mode 7, B800h otherwise
    uint16_t VideoSegment = 0xB800;     // where direct video writes go
    uint16_t VideoOffset = 0;
    bool SnowCheck = false; // CGA: wait for the retrace before writes
};

extern DoorStateRecord DoorState;

// Assigns the defaults of the fields above that InitWicket sets (DoorName,
// ScreenLength, ExitHook) and the TerminalState start values.
void DoorStateDefaults();

// The ExitHook default: does nothing.
void NoExitHook();

} // namespace kit
