// The drop-file reader: finds DORINFO1.DEF and EXITINFO.BBS in the current
// directory, reads both, and fills the caller and BBS fields of Door
// together with TerminalState's GraphicsMode, LocalMode, ComPort and
// TimeLeft (at the first read; a later read only follows a change of the
// file's minutes, so the count-down of the call goes on). A missing
// DORINFO1.DEF ends the program with exit code 4, a missing EXITINFO.BBS
// with exit code 5; any other file error (an EXITINFO.BBS shorter than one
// record, an unreadable file) is a run-time I/O error. Malformed numbers
// read as 0. Logs every step when the debug log is on.
#pragma once

namespace kit {

void GetDorinfo();

} // namespace kit
