// The door's console on the machine's console share (platform/share/consoleshare.h):
// from the moment the caller's facts are read until the door ends, sysops
// may attach a viewer to this node and watch or take the local keyboard.
#pragma once

namespace liner {

// Starts the share for this node (the door's first parameter) once; a node
// that cannot be shared (no usable name, a run directory that is not
// private, a node already taken) goes without, and the debug log says why.
void PublishConsole();

} // namespace liner
