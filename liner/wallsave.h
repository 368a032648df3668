// Saving the caller's new line. While another node holds the wall the
// caller reads that the line is being saved. A line that could not go onto
// the wall stays as typed, for the caller to save again or give up; the
// caller and the sysop are told why (notice.h), the debug log notes it, and
// until a later save succeeds the closing lines do not say that the
// caller's line stays on the wall.
#pragma once
#include "records/linerstore.h"

#include <string>
#include <string_view>

namespace liner {

// Saves the caller's new entry (LinerState.NewEntry); true when it is on
// the wall, in slot LinerState.NewSlot. A line that holds a word of the
// sysop's refused words is not saved, the caller is told so and may add
// another line (LinerState.AddAllowed again). Otherwise the failure is
// reported as described above and the entry stays as typed, to be saved
// again.
bool SaveNewLine();

// The prompt-bar text of a save that did not put the line on the wall.
std::string NotSavedText(const StoreSaveResult& result);

// True when the last save of a line of this visit failed.
bool LineNotSaved();

// What the history keeps of a line saved now: the time and this node.
LineFacts ThisSave();

// How long the text stays on the prompt bar before the menu comes back.
constexpr int NotSavedShowMs = 3000;

// Shows a text on the prompt bar (the caller's screen and the local one)
// for NotSavedShowMs, the supervision running meanwhile as in any other
// wait; a caller without ANSI gets it on a line of its own (notice.h),
// without the wait.
void ShowOnPromptBar(const std::string& text);

constexpr const char* RefusedText =
    "\xFE Your line was not saved: it holds a word this wall does not take";
constexpr const char* BannedText = "\xFE You may not sign this wall";

// A caller whose name (or the handle chosen) is on the sysop's banned list
// sees the wall but cannot sign it: false then, the caller told so and the
// cycle ended.
bool MaySign(std::string_view name);

// Lets the wall's saves watch the caller (carrier, time) while they wait
// for another node's lock, and tell the caller that the line waits.
void WatchCallerDuringStoreWaits();

} // namespace liner
