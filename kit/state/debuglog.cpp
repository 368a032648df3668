#include "kit/state/debuglog.h"

#include "kit/state/clocktext.h"
#include "kit/state/datadir.h"
#include "kit/state/doorstate.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

namespace kit {

std::string DebugLogName() {
    return DataDir() + "DEBUG" + DoorState.ThisNode.str() + ".WKD";
}

void WriteLog(std::string_view text) {
    if (!DoorState.DebugLog) return;
    std::string line = " % " + DateText() + "  " + LogTimeText() + "   ";
    line += text.substr(0, 255);
    if (line.size() > 255) line.resize(255);

    pc::TextRec log;
    pc::Assign(log, DebugLogName());
    bool opened;
    {
        pc::IoCheckOff unchecked;
        pc::Append(log);
        opened = pc::IOResult() == 0;
    }
    if (!opened) pc::Rewrite(log);
    pc::WriteLn(log, line);
    pc::Close(log);
}

} // namespace kit
