#include "liner/notice.h"

#include "kit/state/terminalstate.h"
#include "kit/terminal/dooroutput.h"
#include "liner/screenpos.h"
#include "records/doorfiles.h"

#include <string>

namespace liner {

bool PlainCaller() {
    return kit::TerminalState.GraphicsMode != 1;
}

void Notice(std::string_view text, uint8_t foreground) {
    if (PlainCaller()) {
        kit::WriteLnColor(0, foreground, 0, text);
        return;
    }
    const int column = Config.XPos[LightbarPos], row = Config.YPos[LightbarPos];
    MoveTo(column, row);
    kit::WriteColor(0, Lo8(Config.Foreground), 0, std::string(80, ' '));
    MoveTo(column, row);
    kit::WriteColor(0, foreground, 0, text);
}

} // namespace liner
