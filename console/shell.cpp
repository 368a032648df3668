#include "console/shell.h"

#include "console/expandcommand.h"
#include "console/swap.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/fossillink.h"
#include "platform/display/textcon.h"
#include "platform/runtime/dos.h"
#include "records/doorfiles.h"

namespace console {

namespace {

constexpr uint8_t LightRed = 12;

// The directory the key reader's call began in: the hotkey runs inside that
// call, and nothing between its start and the hotkey changes directory.
std::string StartDirectory() {
    return pc::GetDir();
}

void ClearForChild(std::string_view notice) {
    pc::Window(1, 1, 80, 25);
    kit::ClearScreen();
    kit::WriteLnColor(0, LightRed, 0, notice);
}

// A template's command line cut to what the command processor gets whole.
std::string ChildCommand(std::string_view templ) {
    return FitCommand(ExpandCommandPieces(templ), ChildCommandMax);
}

} // namespace

std::string ShellSwapFile() {
    return pc::GetEnv("RA") + "\\VEX-SWAP.$$$";
}

void RunChildFrom(const std::string& startDirectory, std::string_view swapFile,
                  std::string_view commandLine, ChildFor streams) {
    // What the caller was told (the notice before a shell or a chat) has
    // left the driver before the child runs, however long that takes.
    kit::WaitOutputSent();
    DirectChildStreams(streams);
    RunSwapped(swapFile, commandLine);
    ResetChildStreams();
    pc::ChDir(startDirectory);
}

bool HasSysopCommand(int n) {
    return n >= 1 && n <= liner::SysopCommandCount &&
           liner::ConfigRa.SysopCommand[n - 1].size() != 0;
}

void SysopCommand(int n) {
    if (n < 1 || n > liner::SysopCommandCount) return;
    const auto& command = liner::ConfigRa.SysopCommand[n - 1];
    RunChildFrom(StartDirectory(), ShellSwapFile(), ChildCommand(command.view()));
}

void ExternalChat() {
    std::string start = StartDirectory();
    ClearForChild("SYSOP BREAKS IN FOR A CHAT");
    RunChildFrom(start, ShellSwapFile(), ChildCommand(liner::ConfigRa.ExternalChat.view()),
                 ChildFor::Caller);
}

void DosShell() {
    std::string start = StartDirectory();
    ClearForChild("SYSOP HAS SHELLED TO DOS !!!");
    RunChildFrom(start, ShellSwapFile(), pc::GetEnv("COMSPEC"));
}

} // namespace console
