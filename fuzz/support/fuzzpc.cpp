#include "fuzz/support/fuzzpc.h"

#include "kit/state/detectedmachine.h"
#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/localansi.h"
#include "platform/display/textcon.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/intr.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace fuzz {

namespace {

std::string SentBytes;
std::set<int> OpenAtStart;

std::set<int> OpenDescriptors() {
    std::set<int> fds;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = std::atoi(e.path().filename().c_str());
        fds.insert(fd);
    }
    return fds;
}
pc::FakeClock* TheFake = nullptr;

void StandInFossil(pc::Registers& r) {
    switch (pc::Hi(r.ax)) {
    case 0x02: r.ax = '\r'; break;
    case 0x03: r.ax = 0x0100 | 0x4000 | 0x2000 | 0x0080 | 0x0008; break;
    case 0x04:
    case 0x1C: r.ax = 0x1954; break;
    case 0x01:
    case 0x0B:
        SentBytes += static_cast<char>(pc::Lo(r.ax));
        r.ax = 1;
        break;
    case 0x0C: r.ax = '\r'; break;
    case 0x19:
        SentBytes.append(static_cast<const char*>(r.far), r.cx);
        r.ax = r.cx;
        break;
    default: break;
    }
}

void (*ProgramBody)() = nullptr;

} // namespace

const std::string& ScratchDir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/vexfuzz.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) Fail("cannot make a scratch directory");
        std::string d = made;
        if (chdir(d.c_str()) != 0) Fail("cannot enter the scratch directory");
        // The directory goes when the run ends.
        static std::string toRemove = d;
        std::atexit([] {
            std::string command = "rm -rf '" + toRemove + "'";
            if (std::system(command.c_str()) != 0) {
            }
        });
        return d;
    }();
    return dir;
}

void FreshPc(bool remote, bool ansi) {
    ScratchDir();
    if (!TheFake) TheFake = new pc::FakeClock({2026, 12, 23, 3}, {12, 0, 30, 0});
    *TheFake = pc::FakeClock({2026, 12, 23, 3}, {12, 0, 30, 0});
    pc::SetClock(TheFake);
    pc::InstallPcServices();
    pc::InitTextConsole();
    pc::ExitProc = nullptr;
    kit::DoorState = kit::DoorStateRecord{};
    kit::DoorState.ExitHook = kit::NoExitHook;
    kit::DoorState.ProgramDir = pc::DosPath(ScratchDir()) + "\\";
    kit::DetectedMachine = kit::DetectedMachineRecord{};
    kit::DetectedMachine.DosMajor = 6;
    kit::TerminalStateDefaults();
    kit::ResetLocalAnsi();
    kit::TerminalState.TimeLeft = 60;
    kit::TerminalState.LocalMode = !remote;
    kit::TerminalState.GraphicsMode = ansi ? 1 : 0;
    SentBytes.clear();
    pc::SetIntHandler(0x14, StandInFossil);
}

int RunProgram(void (*body)()) {
    ProgramBody = body;
    OpenAtStart = OpenDescriptors();
    const int code = pc::RunAsProgram([] { ProgramBody(); });
    // A program that ends leaves its files to the system to close; here the
    // next input runs in the same process.
    if (code != 0)
        for (int fd : OpenDescriptors())
            if (!OpenAtStart.count(fd)) close(fd);
    return code;
}

void PutFile(std::string_view name, std::string_view bytes) {
    std::ofstream out(ScratchDir() + "/" + std::string(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write a scratch file");
}

void RemoveFile(std::string_view name) {
    std::remove((ScratchDir() + "/" + std::string(name)).c_str());
}

const std::string& Sent() {
    return SentBytes;
}

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

std::string_view Pieces::Next() {
    if (done_) return {};
    size_t at = rest_.find(sep_);
    std::string_view piece = rest_.substr(0, at);
    if (at == std::string_view::npos) {
        done_ = true;
        rest_ = {};
    } else {
        rest_.remove_prefix(at + 1);
    }
    return piece;
}

} // namespace fuzz
