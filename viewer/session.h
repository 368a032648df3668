// vexview with a node: attached to that door's console, its local screen
// drawn on this terminal through the display backend of the door's own
// local screen, the keys typed here sent to the door.
//
// Keys kept by the viewer: Ctrl-] detaches (so does Ctrl-C), Alt-K takes
// the keyboard from the viewer that has it. Every other key goes to the
// door; while another viewer has the keyboard they are refused and the
// status rows say so.
#pragma once
#include <cstdint>
#include <string>

namespace viewer {

constexpr uint16_t DetachKey = 0x1B1D; // Ctrl-]
constexpr uint16_t TakeKey = 0x2500;   // Alt-K

// Attaches to node; returns when the viewer detaches or the door ends
// (the message to print is in closing), or false with the reason in
// closing when it cannot attach.
bool Attach(const std::string& node, std::string& closing);

} // namespace viewer
