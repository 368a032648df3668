#include "console/childstreams.h"

#include "kit/state/terminalstate.h"
#include "platform/display/display.h"
#include "platform/fossil/relay.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/nulldevice.h"
#include "platform/share/consoleshare.h"

namespace console {

namespace {

int viewerTerminal = -1; // the terminal of the viewer whose key started the child

pc::ChildStreams SysopStreams() {
    pc::ChildStreams s;
    // A key from an attached viewer: that viewer's terminal is the sysop's.
    viewerTerminal = pc::ViewerTerminalForChild();
    if (viewerTerminal >= 0) {
        s.in = s.out = s.err = viewerTerminal;
        s.sysopTerminal = true;
        return s;
    }
    switch (pc::ActiveDisplay()) {
    case pc::DisplayKind::Terminal: s.sysopTerminal = true; break; // the door's own terminal
    case pc::DisplayKind::Device:
        s.in = s.out = s.err = pc::SysopTerminalFd();
        s.sysopTerminal = true;
        break;
    // Nothing to read, nowhere to write: the door has no sysop's terminal.
    default: s.in = s.out = s.err = pc::NullDevice(); break;
    }
    return s;
}

} // namespace

void DirectChildStreams(ChildFor who) {
    pc::ChildStreams s = SysopStreams();
    // The caller's line, after what the door sent: relayed through the
    // driver on a telnet or UTF-8 link.
    if (who == ChildFor::Caller && !kit::TerminalState.LocalMode) {
        const int sysopIn = s.in;
        pc::FossilHandOver(kit::TerminalState.ComPort, s);
        // The caller's line is no terminal of the sysop's.
        if (s.in != sysopIn) s.sysopTerminal = false;
    }
    pc::SetChildStreams(s);
}

void ResetChildStreams() {
    pc::SetChildStreams({});
    pc::FossilTakeBack();
    if (viewerTerminal >= 0) pc::ChildOnViewerEnded();
    viewerTerminal = -1;
}

} // namespace console
