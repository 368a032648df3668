#include "kit/context/directory.h"

#include "kit/state/debuglog.h"
#include "kit/state/doorstate.h"
#include "kit/terminal/delay.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/supervision.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

namespace kit {

std::string CheckDirectory(std::string_view path) {
    std::string dir(path.substr(0, 255));
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();

    std::string saved;
    {
        pc::IoCheckOff unchecked;
        saved = pc::GetDir(0);
        if (pc::IOResult() != 0 || saved.empty()) pc::Halt(ExitDirectoryError);
    }
    if (!dir.empty()) {
        bool entered;
        {
            pc::IoCheckOff unchecked;
            pc::ChDir(dir);
            entered = pc::IOResult() == 0;
        }
        if (!entered) DirectoryChangeError(dir);
    }
    pc::ChDir(saved); // includes its drive
    return dir + "\\";
}

void DirectoryChangeError(std::string_view path) {
    WriteLnColor(0, 15, 0, "A Directory Change error has occured trying to locate");
    WriteLnColor(0, 10, 0, path);
    Delay(2000);
    WriteLog("Error Locating : " + std::string(path));
    if (DoorState.DebugLog) Delay(2000);
    pc::Halt(ExitDirectoryError);
}

} // namespace kit
