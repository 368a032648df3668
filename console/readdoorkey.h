// The door's one key reader. Every key of the door's own screens comes from
// here: it waits for a key from the local keyboard or the caller, keeps the
// sysop's status page up to date while it waits, turns the caller's ANSI
// cursor keys into the codes the local cursor keys give, and carries out the
// sysop hotkeys.
#pragma once
#include <cstdint>

namespace console {

// Returns the key and sets extended. Always returns a key, also after a
// hotkey (its own code, extended); callers ignore codes that mean nothing to
// them. While RestartPending is set the key is (sooner or later) an Esc put
// into the keyboard buffer. A caller's Esc that starts a sequence comes back
// as 1; "[" and a letter A-D come back as Up, Down, Right, Left, extended.
char ReadDoorKey(bool& extended);

// The local cursor key for the final letter of a caller's ESC [ sequence:
// A Up, B Down, C Right, D Left. False for any other letter.
bool CallerCursorKey(char letter, uint8_t& code);

// How long a caller's Esc may wait for the rest of its sequence.
constexpr int EscapeWaitMs = 10;

// What a swallowed Esc that starts a caller's ANSI sequence becomes; it
// means nothing to any screen.
constexpr char SwallowedEscKey = 1;

} // namespace console
