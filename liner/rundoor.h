// The door's spine: the start-up of the linked parts, then menu cycles until
// one ends without a restart, then the door's end.
#pragma once

namespace liner {

// The start-up steps of the linked parts, in their fixed order.
void StartVexline();
// The whole program: start-up, then RunDoor.
void VexlineMain();
// Menu cycles until one ends without RestartPending; then LeaveDoor.
[[noreturn]] void RunDoor();
// One menu cycle: set up the kit, read the drop files, open the link, load
// the files, rewrite the store and USERDOES, draw everything, run the menu.
void RunCycle();
// Asks DOS for DESQview and, when it answers, for its shadow video buffer.
void ProbeDesqview();

constexpr const char* DoorTitle = "VEX-LINER";

} // namespace liner
