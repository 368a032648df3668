#include "console/childstreams.h"

#include "kit/state/terminalstate.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/fossil/fossil.h"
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
    int in = -1, out = -1;
    if (who == ChildFor::Caller && !kit::TerminalState.LocalMode &&
        pc::FossilPortDescriptors(kit::TerminalState.ComPort, in, out)) {
        s.in = in;
        s.out = out;
    }
    pc::SetChildStreams(s);
}

void ResetChildStreams() {
    pc::SetChildStreams({});
}

} // namespace console
