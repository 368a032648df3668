// The caller-record editor (Alt-E): a full-screen editor on the local
// screen in which the sysop changes the caller's record in EXITINFO.BBS
// while the caller waits. All input comes from the local keyboard; the
// caller is told only that the sysop is editing.
#pragma once
#include "kit/state/exitinfo.h"

namespace console {

// The record as the editor read it, with every edit made so far. Lives for
// one run of the editor.
inline kit::ExitInfoRecord EditorWorkCopy;
// A byte copy of the record taken right after the read; written back when
// the sysop answers N.
inline kit::ExitInfoRecord EditorOriginal;

// Opens, runs and closes the editor; returns when the sysop has answered Y
// (the edited record is written) or N (the record as it was is written) at
// the save question. Flag and security edits reach the file at once.
void EditCaller();

// Alt-E: clears the caller's screen with the notice and runs the editor;
// the hotkey has the main screen rebuilt afterwards.
void SysopEditsCaller();

} // namespace console
