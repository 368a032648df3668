// Saving the caller's new line. While another node holds the wall the
// caller reads that the line is being saved. A line that could not go onto
// the wall stays as typed, for the caller to save again or give up; the
// caller and the sysop are told why (notice.h), the debug log notes it, and
// until a later save succeeds the closing lines do not say that the
// caller's line stays on the wall.
#pragma once
#include "records/linerstore.h"

#include <string>

namespace liner {

// Saves the caller's new entry (slot LinerState.NewSlot of the wall in
// memory); true when it is on the wall. Otherwise the failure is reported
// as described above and the entry is in that slot again.
bool SaveNewLine();

// The prompt-bar text of a save that did not put the line on the wall.
std::string NotSavedText(const StoreSaveResult& result);

// True when the last save of a line of this visit failed.
bool LineNotSaved();

// How long the text stays on the prompt bar before the menu comes back.
constexpr int NotSavedShowMs = 3000;

// Lets the wall's saves watch the caller (carrier, time) while they wait
// for another node's lock, and tell the caller that the line waits.
void WatchCallerDuringStoreWaits();

} // namespace liner
