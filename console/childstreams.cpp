#include "console/childstreams.h"

#include "kit/state/terminalstate.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/fossil/relay.h"
#include "platform/nulldevice.h"

namespace console {

namespace {

pc::ChildStreams SysopStreams() {
    pc::ChildStreams s;
    switch (pc::ActiveDisplay()) {
    case pc::DisplayKind::Terminal: break; // the door's own terminal
    case pc::DisplayKind::Device: s.in = s.out = s.err = pc::SysopTerminalFd(); break;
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
    if (who == ChildFor::Caller && !kit::TerminalState.LocalMode)
        pc::FossilHandOver(kit::TerminalState.ComPort, s);
    pc::SetChildStreams(s);
}

void ResetChildStreams() {
    pc::SetChildStreams({});
    pc::FossilTakeBack();
}

} // namespace console
