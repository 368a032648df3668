#include "liner/linerstate.h"

namespace liner {

LinerStateRecord LinerState;

void LinerStateDefaults() {
    LinerState = LinerStateRecord{};
}

void ResetCycle() {
    LinerState.MenuItem = 1;
    LinerState.CurrentColor = 1;
    LinerState.LastKey = 0;
    LinerState.SignChoice = 1;
    LinerState.SaveChoice = 1;
    LinerState.SignWithName = false;
    LinerState.SignWithHandle = false;
}

} // namespace liner
