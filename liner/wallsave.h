// A new line that could not go onto the wall. The caller and the sysop are
// told why on the prompt bar (the caller's screen and the local one), the
// debug log notes it, and from then on the closing lines do not say that the
// caller's line stays on the wall.
#pragma once
#include "records/linerstore.h"

#include <string>

namespace liner {

// Saves the caller's new entry (LinerState.NewEntry); true when it is on
// the wall, in slot LinerState.NewSlot. A line that holds a word of the
// sysop's refused words is not saved, and the caller is told so. Otherwise the failure is reported
// as described above and the caller may try again.
bool SaveNewLine();

// The prompt-bar text of a save that did not put the line on the wall.
std::string NotSavedText(const StoreSaveResult& result);

// True once a line of this visit could not be saved.
bool LineNotSaved();

// What the history keeps of a line saved now: the time and this node.
LineFacts ThisSave();

// How long the text stays on the prompt bar before the menu comes back.
constexpr int NotSavedShowMs = 3000;

// Shows a text on the prompt bar (the caller's screen and the local one)
// for NotSavedShowMs, the supervision running meanwhile as in any other
// wait.
void ShowOnPromptBar(const std::string& text);

constexpr const char* RefusedText =
    "\xFE Your line was not saved: it holds a word this wall does not take";
constexpr const char* BannedText = "\xFE You may not sign this wall";

// Lets the wall's saves watch the caller (carrier, time) while they wait
// for another node's lock.
void WatchCallerDuringStoreWaits();

} // namespace liner
