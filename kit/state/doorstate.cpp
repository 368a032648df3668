#include "kit/state/doorstate.h"

#include "kit/state/detectedmachine.h"
#include "kit/state/terminalstate.h"

namespace kit {

DoorStateRecord DoorState;
DetectedMachineRecord DetectedMachine;

void NoExitHook() {}

void DoorStateDefaults() {
    DoorState.DoorName = "";
    DoorState.ScreenLength = 24;
    DoorState.ExitHook = NoExitHook;

    TerminalStateRecord& t = TerminalState;
    t.TimeLeft = 5;
    t.GraphicsMode = 0;
    t.LocalMode = true;
    t.LocalDisplay = true;
    t.StatusLineOn = false;
    t.CurrentPage = 1;
    for (int page = 1; page <= 10; ++page) {
        t.StatusTop[page] = "";
        t.StatusBottom[page] = "";
    }
    t.CurBackground = 0;
    t.CurForeground = 15;
    t.CurBlink = 0;
    t.ComPort = 0;
    t.FossilPresent = false;
    t.InactivityLimit = 5;
    t.InactivityLeft = 5;
}

} // namespace kit
