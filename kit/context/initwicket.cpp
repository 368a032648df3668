#include "kit/context/kitstartup.h"
#include "kit/state/clocktext.h"
#include "kit/state/debuglog.h"
#include "kit/state/detectedmachine.h"
#include "kit/state/doorstate.h"
#include "kit/terminal/delay.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/supervision.h"
#include "platform/pc/intr.h"
#include "platform/runtime/dos.h"

namespace kit {

namespace {

// SHARE is loaded, or a NetWare shell (which shares files itself).
bool FileSharingPresent() {
    pc::Registers r;
    r.ax = 0x1000;
    pc::Intr(0x2F, r);
    return pc::Lo(r.ax) == 0xFF || DetectedMachine.NetWarePresent;
}

} // namespace

void InitWicket() {
    WriteLog("InitWicket Begin");
    DoorStateDefaults();
    DoorState.StartDate = DateText();
    DoorState.StartTime = TimeText();

    // The key reader's waiting loop gives up its time slices through
    // GiveUpTimeSlice directly; only the exit procedure needs installing.
    InstallKitExitProc();

    if (DetectedMachine.DosMajor > 2 && FileSharingPresent()) {
        pc::FileMode = pc::ReadWriteDenyNone;
        pc::Registers r;
        r.ax = 0x440B; // sharing retry count
        r.dx = 8;      // retries
        r.cx = 10;     // pause between them
        pc::MsDos(r);
    }

    if (DoorState.DebugLog) {
        WriteLocalLn(0, 15, 0, "Debugging Log enabled - DEBUG" + DoorState.ThisNode.str() + ".WKD");
        Delay(2000);
    }
    WriteLog("InitWicket End");
}

} // namespace kit
