// The keys of the caller's terminal. A terminal of today sends DEL (127)
// for Backspace and an escape sequence for every cursor and editing key:
// CSI (Esc "[", parameters, a final character) such as Esc "[3~" for Delete,
// or SS3 (Esc "O" and one character) such as Esc "OA" for Up. A sequence is
// read whole and becomes the PC's code for the key, or a code that means
// nothing to any screen; its letters and digits never reach a line or a
// menu.
#pragma once
#include <cstdint>

namespace console {

// Gives the caller's next byte when it comes within the wait for the rest of
// a key; false when none came.
using NextCallerByte = bool (*)(char& byte);

// One key from its first byte and what follows: 127 is Backspace; a lone Esc
// (nothing follows within the wait, or a second Esc) is Esc; Esc with a
// sequence is the key's extended scan code (Up, Down, Left, Right, Home,
// End, Ins, Del, PgUp, PgDn); any other sequence, an incomplete one, or Esc
// and another character (Alt and a letter on many terminals) is
// SwallowedEscKey. Any other byte is itself.
char DecodeCallerKey(char first, NextCallerByte next, bool& extended);

// What an Esc that begins a sequence without a meaning on the door's screens
// becomes; it means nothing to any screen.
constexpr char SwallowedEscKey = 1;

// The longest sequence read; the rest of a longer one is typed.
constexpr int MaxSequenceBytes = 16;

} // namespace console
