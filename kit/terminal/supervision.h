// Key input and call supervision. Every output operation and every key wait
// runs the supervision tick CheckStatus: the status line every five-second
// slot, one minute off TimeLeft and the inactivity count-down at every new
// clock minute, the carrier on every tick. The program ends with exit code 1
// (carrier lost), 2 (time used up) or 3 (caller inactive).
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
void MinuteTick();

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
