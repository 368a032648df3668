// Where a child program's standard input and output go. The sysop's own
// programs (the shell, the sysop commands) get the sysop's terminal, never
// the caller's line, so a caller can never reach the sysop's shell; the
// programs that talk to the caller (the chat program, the transfer
// protocol) get the caller's line.
#pragma once

namespace console {

enum class ChildFor { Sysop, Caller };

// Sets the streams of the next child programs (pc::SetChildStreams).
void DirectChildStreams(ChildFor who);
// Back to the door's own streams.
void ResetChildStreams();

} // namespace console
