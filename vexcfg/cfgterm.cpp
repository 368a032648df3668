#include "vexcfg/cfgterm.h"

#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/pcmem.h"
#include "platform/runtime.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace vexcfg {

namespace {

pc::ExitProcType savedExit = nullptr;

// SGR foreground of a PC colour.
int SgrForeground(uint8_t color) {
    return (color & 8 ? 90 : 30) + "\0\4\2\6\1\5\3\7"[color & 7];
}

// The rows above the cursor, as UTF-8 with their colours, blanks at the end
// of a row dropped.
std::string ScreenAboveCursor() {
    pc::VideoState v = pc::CurrentVideo();
    std::string out;
    for (int row = 0; row < v.cursorRow && row < 25; ++row) {
        int last = 79;
        auto cell = [&](int col) {
            return static_cast<uint16_t>(v.pageOffset + row * 160 + col * 2);
        };
        while (last >= 0 && pc::Mem(v.segment, cell(last)) == ' ') --last;
        int color = -1;
        for (int col = 0; col <= last; ++col) {
            uint8_t attr = pc::Mem(v.segment, static_cast<uint16_t>(cell(col) + 1));
            if ((attr & 0x0F) != color) {
                color = attr & 0x0F;
                out += "\x1b[0;" + std::to_string(SgrForeground(static_cast<uint8_t>(color))) + "m";
            }
            pc::AppendUtf8(out, pc::Cp437ToUnicode(pc::Mem(v.segment, cell(col))));
        }
        out += "\x1b[0m\n";
    }
    return out;
}

void TerminalExit() {
    pc::ExitProc = savedExit;
    if (pc::ActiveDisplay() != pc::DisplayKind::Terminal) return;
    // Only a planned end has closing lines to leave on the terminal.
    bool planned = pc::ExitCode == 0 && !pc::ErrorAddrSet;
    std::string closing = planned ? ScreenAboveCursor() : std::string();
    pc::StopDisplay();
    std::fputs(closing.c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

extern "C" void OnHangUp(int) {
    pc::RaiseBreak();
}

void InstallTerminalExit() {
    savedExit = pc::ExitProc;
    pc::ExitProc = TerminalExit;
    if (pc::ActiveDisplay() != pc::DisplayKind::Terminal) return;
    struct sigaction sa {};
    sa.sa_handler = OnHangUp;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // the key wait returns and sees the break
    sigaction(SIGHUP, &sa, nullptr);
}

} // namespace vexcfg
