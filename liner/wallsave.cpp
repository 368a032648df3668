#include "liner/wallsave.h"

#include "kit/state/debuglog.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/supervision.h"
#include "liner/linerstate.h"
#include "liner/screenpos.h"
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

} // namespace

void ShowOnPromptBar(const std::string& text) {
    const int column = Config.XPos[LightbarPos], row = Config.YPos[LightbarPos];
    MoveTo(column, row);
    kit::WriteColor(0, Lo8(Config.Foreground), 0, std::string(80, ' '));
    MoveTo(column, row);
    kit::WriteColor(0, 12, 0, text);
    const int64_t until = pc::TheClock().MonotonicMs() + NotSavedShowMs;
    for (int64_t now = pc::TheClock().MonotonicMs(); now < until;
         now = pc::TheClock().MonotonicMs()) {
        kit::CheckStatus();
        pc::IdleSleep(static_cast<int>(std::min<int64_t>(until - now, pc::IdleSliceMs)));
    }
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
        why = result.error ? std::strerror(result.error) : "the file could not be written";
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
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
    const StoreSaveResult result = SaveEntry(DoorWallFiles(), LinerState.NewEntry, ThisSave());
    if (result.Saved()) {
        LinerState.NewSlot = static_cast<int16_t>(result.slot);
        return true;
    }
    notSaved = true;
    const std::string text = NotSavedText(result);
    kit::WriteLog("Wall not saved: " + text.substr(2));
    ShowOnPromptBar(text);
    LinerState.AddAllowed = true; // nothing went onto the wall
    return false;
}

bool LineNotSaved() {
    return notSaved;
}

void WatchCallerDuringStoreWaits() {
    StoreWaitStep = kit::CheckStatus;
}

} // namespace liner
