// Files that hold what only the program's own user may see, made new for
// one use: readable and writable by that user alone from the moment they
// exist, and never opened through a name that somebody else planted.
#pragma once
#include "platform/runtime/dos.h"

#include <cstdint>
#include <string_view>

namespace pc {

// Creates the file f is assigned to as a new file, mode 0600, and opens it
// for reading and writing with records of recSize bytes. The name is never
// followed through a symbolic link, and an existing file is never opened:
// a leftover of this program (a plain file of the same user, with one
// link) is removed first; anything else under the name (a link, a
// directory, another user's file) makes the creation fail. False on
// failure, with f left closed.
bool CreatePrivate(FileRec& f, uint32_t recSize);

// Bytes free on the file system that a new file of this DOS name would go
// to (the file system of its directory); -1 when that directory is not
// there.
int64_t FreeSpaceFor(std::string_view dosName);

} // namespace pc
