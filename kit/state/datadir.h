// Where the door keeps the files it writes: the wall vexline.dat, its lock
// vexline.lck, the temporaries of a save and the debug log.
//
// That is the program's directory (DoorState.ProgramDir), as on DOS, unless
// the program's directory holds a directory named vexline.var, or a link to
// one: then the files go there. An installation that keeps the program, the
// art and the settings where the door's account may not write (the Linux
// package: /usr/lib/vexline) links vexline.var to a directory the account
// may write (/var/lib/vexline), and nothing in that one is run or read as a
// setting. The door still finds its art and vexline.cfg in its program's
// directory either way.
#pragma once
#include <string>

namespace kit {

constexpr const char* DataDirName = "vexline.var";

// The directory, DOS form, with the trailing backslash. Looked up at every
// call, so it follows ProgramDir.
std::string DataDir();

} // namespace kit
