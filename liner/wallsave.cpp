#include "liner/wallsave.h"

#include "kit/state/debuglog.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/supervision.h"
#include "liner/linerstate.h"
#include "liner/notice.h"
#include "liner/screenpos.h"
#include "platform/files/wholefile.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "records/doorfiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace liner {

namespace {

bool notSaved = false;
bool savingLine = false;  // the caller's new line is being saved
bool savingShown = false; // and the caller has been told that it waits

// Every step of the wait for another node's lock: the caller is told once
// that the line is being saved, and the supervision runs as in any wait.
void WaitStep() {
    if (savingLine && !savingShown) {
        savingShown = true;
        Notice(SavingText, Lo8(Config.Foreground));
    }
    kit::CheckStatus();
}

// Tells why the line is not on the wall. On the prompt bar the text stays
// for NotSavedShowMs before the save choice comes back, the supervision
// running meanwhile; a caller without ANSI keeps the line on the screen.
void ShowNotSaved(const std::string& text) {
    Notice(text, 12);
    if (PlainCaller()) return;
    const int64_t until = pc::TheClock().MonotonicMs() + NotSavedShowMs;
    for (int64_t now = pc::TheClock().MonotonicMs(); now < until;
         now = pc::TheClock().MonotonicMs()) {
        kit::CheckStatus();
        pc::IdleSleep(static_cast<int>(std::min<int64_t>(until - now, pc::IdleSliceMs)));
    }
}

} // namespace

std::string NotSavedText(const StoreSaveResult& result) {
    std::string why = "the wall is busy on another node";
    if (result.outcome == StoreSaved::Failed) {
        why = result.error ? pc::FileErrorText(result.error) : "the file could not be written";
    } else if (result.outcome == StoreSaved::NoLock) {
        why = "no lock on the wall (" + pc::FileErrorText(result.error) + ")";
    }
    return "\xFE Your line could not be saved: " + why;
}

bool SaveNewLine() {
    const int16_t slot = LinerState.NewSlot;
    if (slot < 1 || slot > SlotCount) return false;
    const int k = slot - 1;
    const auto name = LinerStore.Names[k];
    const auto line = LinerStore.Lines[k];
    const auto colors = LinerStore.Colors[k];
    savingLine = true;
    savingShown = false;
    const StoreSaveResult result = SaveStore(StoreChange::AddEntry, &LinerState.NewSlot);
    savingLine = false;
    if (result.Saved()) {
        notSaved = false;
        return true;
    }
    notSaved = true;
    const std::string text = NotSavedText(result);
    kit::WriteLog("Wall not saved: " + text.substr(2));
    ShowNotSaved(text);
    // The save left the wall in memory as it is on disk; the line goes back
    // to its place, as the screen still shows it, to be saved again.
    LinerState.NewSlot = slot;
    LinerStore.Names[k] = name;
    LinerStore.Lines[k] = line;
    LinerStore.Colors[k] = colors;
    return false;
}

bool LineNotSaved() {
    return notSaved;
}

void WatchCallerDuringStoreWaits() {
    StoreWaitStep = WaitStep;
}

} // namespace liner
