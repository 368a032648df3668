// Key input and call supervision. Every output operation and every key wait
// runs the supervision tick CheckStatus: the status line every five-second
// slot of the clock of day, one minute off TimeLeft for every minute the
// call has run, the inactivity count-down for every minute a key wait has
// lasted, the carrier on every tick. The call's minutes and the key wait's
// are counted on the monotonic clock from the first tick, so a step of the
// clock of day takes none and a fresh call keeps all its minutes for its
// first minute. The program ends with exit code 1 (carrier lost, or a
// hang-up signal), 2 (time used up) or 3 (caller inactive).
#pragma once
#include "platform/runtime/runtime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

// The kit ends the program with the programs' exit codes, by their names.
using enum pc::ExitCodeValue;

// A key from the caller or the local keyboard. Status-page keys (F1-F10)
// and Alt-D are consumed, other extended keys dropped; never returns an
// extended key.
char GetKey();
void CheckStatus();
// One minute of the call: off TimeLeft; none left ends the door.
void MinuteTick();
// Starts the inactivity allowance afresh at InactivityLimit minutes, counted
// from now; a key wait (and a wait of its own, such as an animation that
// runs until a key comes) calls it as it begins.
void RestartInactivity();

bool FileExists(std::string_view path);
// Appends "\" unless the path is empty or already ends with one.
std::string AddBackslash(std::string_view path);

// The kit's exit procedure: puts the previous exit procedure back, sets the
// local text attribute to light grey on black and calls DoorState.ExitHook.
void KitExitProc();
// Installs KitExitProc in front of the exit procedure that is installed
// (kit start-up calls it once).
void InstallKitExitProc();
// True while the kit's exit procedure runs: the door is ending. The
// supervision tick then raises no second end for time or inactivity, and
// sends that run out of time are given up.
bool DoorEnding();

} // namespace kit
