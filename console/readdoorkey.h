// The door's one key reader. Every key of the door's own screens comes from
// here: it waits for a key from the local keyboard or the caller, keeps the
// sysop's status page up to date while it waits, turns the caller's ANSI
// cursor keys into the codes the local cursor keys give, and carries out the
// sysop hotkeys.
#pragma once
#include "console/callerkeys.h"

#include <cstdint>

namespace console {

// Returns the key and sets extended. Always returns a key, also after a
// hotkey (its own code, extended); callers ignore codes that mean nothing to
// them. While RestartPending is set the key is (sooner or later) an Esc put
// into the keyboard buffer. The caller's keys come decoded (callerkeys.h):
// 127 as Backspace, a cursor or editing key's sequence as the local key's
// code, extended; they never act as a hotkey.
char ReadDoorKey(bool& extended);

// True when the key ReadDoorKey returned last came from the caller, false
// when it came from the local keyboard (where an extended key is also the
// sysop's hotkey, already carried out).
bool LastKeyFromCaller();

// One key of the caller's, read whole: the caller's side must have a byte
// waiting.
char ReadCallerKey(bool& extended);

// How long a caller's Esc waits for the rest of its key, and each further
// byte of a sequence that has begun. Over a network the bytes of one key
// can arrive apart; 300 ms covers the delays of a congested link while a
// lone Esc still acts at once to the caller's eye.
constexpr int EscapeWaitMs = 300;

} // namespace console
