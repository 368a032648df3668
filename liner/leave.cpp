#include "liner/leave.h"

#include "directvideo/directvideo.h"
#include "kit/terminal/dooroutput.h"
#include "liner/userdoes.h"
#include "liner/wallsave.h"
#include "platform/runtime.h"

namespace liner {

void LeaveDoor() {
    DeleteUserDoes();
    kit::ClearScreen();
    kit::WriteLnColor(0, 11, 0, TitleLine);
    kit::WriteLnColor(0, 10, 0, LineNotSaved() ? NotSavedLine : AdvertLine1);
    kit::WriteLnColor(0, 7, 0, AdvertLine2);
    dv::WaitHundredths(30);
    pc::Halt(pc::ExitNormal);
}

void AbortEdit() {
    DeleteUserDoes();
    kit::WriteLnColor(0, 11, 0, TitleLine);
    kit::WriteLnColor(0, 7, 0, AdvertLine2);
    pc::Halt(pc::ExitNormal);
}

} // namespace liner
