// vexline.cfg in the current directory: loading it at start, writing it
// back when the sysop leaves.
#pragma once

namespace vexcfg {

// Opens vexline.cfg and reads the record into Config. A file that cannot be
// opened is created with the record as it is in memory (209 zero bytes on a
// first start); when that fails too, or the read does, the program ends with
// a run-time error.
void LoadConfig();

// Writes Config to vexline.cfg. The record goes to a temporary file in the
// same directory first, which then replaces vexline.cfg with its owner,
// group and mode (through a symbolic link, the file it points to), so a
// failed write (full disk) leaves the old file as it was. A directory that
// takes no new file gets a writable vexline.cfg written in place. A file
// error ends the program with a run-time error.
void WriteConfig();

} // namespace vexcfg
