// Files that hold what only the program's own user may see: readable and
// writable by that user alone, whatever the umask let the file be created
// with.
#pragma once
#include "platform/dos.h"

namespace pc {

// Gives the open file f the permission bits 0600. False when the file is
// not open or the file system refuses.
bool MakePrivate(FileRec& f);

} // namespace pc
