// The door application's own state, held for the whole run. The menu cycle
// resets the cycle fields; AddAllowed survives from one cycle to the next.
// (RestartPending, which ends a cycle, is the sysop console's flag.)
#pragma once
#include "platform/runtime/pstring.h"
#include "records/linerstore.h"

#include <cstdint>

namespace liner {

struct LinerStateRecord {
    bool AddAllowed = true;      // the caller may add a line
    int16_t MenuItem = 1;        // selected main-menu item, 1..3
    int16_t CurrentColor = 1;    // colour of the next typed character, 1..15
    char LastKey = 0;            // last key the main menu received
    int16_t SignChoice = 1;      // cursor of the name/handle sub-menu, 1..2
    int16_t SaveChoice = 1;      // cursor of the save/abort sub-menu, 1..2
    bool SignWithName = false;   // the caller signs with the user name
    bool SignWithHandle = false; // the caller signs with the handle
    int16_t NewSlot = 0;         // slot of the line being added, 1..13
    int16_t WallRow = 0;         // row counter of the wall drawing

    // The entry being added: made from what its slot held (AddLine), signed,
    // typed and coloured (the line editor), then handed to the save.
    WallEntry NewEntry;

    // Working values of the line editor.
    pc::PString<255> ColorBuffer; // the line's colours by character index
    uint8_t LastColor = 7;        // colour of the character drawn last
    pc::PString<255> EditBuffer;  // the text typed for the new entry
};

extern LinerStateRecord LinerState;

// Start of the program: AddAllowed true, everything else at its start value.
void LinerStateDefaults();
// Start of a menu cycle.
void ResetCycle();

} // namespace liner
