#include "liner/wallsave.h"

#include "console/consolestate.h"
#include "echo/doorecho.h"
#include "kit/state/debuglog.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/supervision.h"
#include "liner/linerstate.h"
#include "liner/notice.h"
#include "liner/screenpos.h"
#include "platform/files/wholefile.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/runtime/dos.h"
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

} // namespace

void ShowOnPromptBar(const std::string& text) {
    Notice(text, 12);
    if (PlainCaller()) return;
    const int64_t until = pc::TheClock().MonotonicMs() + NotSavedShowMs;
    for (int64_t now = pc::TheClock().MonotonicMs(); now < until;
         now = pc::TheClock().MonotonicMs()) {
        kit::CheckStatus();
        pc::IdleSleep(static_cast<int>(std::min<int64_t>(until - now, pc::IdleSliceMs)));
    }
}

bool MaySign(std::string_view name) {
    if (!NameBanned(DoorWallRules(), name)) return true;
    ShowOnPromptBar(BannedText);
    console::RestartPending = true;
    return false;
}

LineFacts ThisSave() {
    const pc::UtcReading now = pc::TheClock().Utc();
    LineFacts facts;
    facts.savedUtc = now.seconds;
    facts.utcOffset = now.offsetMinutes;
    facts.node = NodeNumber();
    return facts;
}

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
    if (!RefusedWordIn(DoorWallRules(), LinerState.NewEntry.Line.view()).empty()) {
        notSaved = true;
        kit::WriteLog("Wall not saved: the line holds a refused word");
        ShowOnPromptBar(RefusedText);
        LinerState.AddAllowed = true; // another line may do
        return false;
    }
    savingLine = true;
    savingShown = false;
    const LineFacts facts = ThisSave();
    const StoreSaveResult result = SaveEntry(DoorWallFiles(), LinerState.NewEntry, facts);
    savingLine = false;
    if (result.Saved()) {
        notSaved = false;
        LinerState.NewSlot = static_cast<int16_t>(result.slot);
        // To the other BBSes of the echo, when the wall is in one.
        echo::SendSavedLine(LinerState.NewEntry, facts, result.serial, kit::CheckStatus);
        return true;
    }
    notSaved = true;
    const std::string text = NotSavedText(result);
    kit::WriteLog("Wall not saved: " + text.substr(2));
    ShowOnPromptBar(text);
    // The entry stays as typed, as the screen still shows it, to be saved
    // again.
    return false;
}

bool LineNotSaved() {
    return notSaved;
}

void WatchCallerDuringStoreWaits() {
    StoreWaitStep = WaitStep;
}

} // namespace liner
