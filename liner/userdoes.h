// USERDOES.<node>, RemoteAccess's activity file: one line in the BBS system
// directory (from CONFIG.RA) saying what the caller on this node is doing.
// The node is the door's first command-line parameter, character for
// character. A parameter that holds a path separator or ".." would name a
// file outside the system directory: then no file is written or deleted.
#pragma once
#include <string>
#include <string_view>

namespace liner {

// What the caller is doing while the door runs.
constexpr const char* ActivityText = "Writing on the VEX-LINER one-liner wall (vexline door suite)";

// The file's full DOS name; empty when the parameter is refused.
std::string UserDoesName();
// Creates or overwrites the file with Text and one line end; errors ignored.
void WriteUserDoes(std::string_view text);
// Deletes the file this run wrote, if it wrote one; errors ignored. Every
// end of the door does this (LeaveDoor, AbortEdit, and Trapexit for all the
// others), so the BBS never shows a caller inside after the call.
void DeleteUserDoes();

} // namespace liner
