// Processor time used while the door's key reader waits: a remote caller on
// a socket pair who types nothing, status page 3 (the one with the ticking
// clock) redrawn on every pass, the sysop's key arriving after the wait.
// Prints the wall time, the processor time and their ratio, first for the
// door as it runs (DOS 6: the wait gives its time slice away), then for a
// DOS 3 machine, where there is no time-slice call and the wait polls.
#include "console/consolestate.h"
#include "console/readdoorkey.h"
#include "directvideo/directvideo.h"
#include "kit/state/detectedmachine.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/fossillink.h"
#include "platform/display/display.h"
#include "platform/display/textcon.h"
#include "platform/fossil/fossil.h"
#include "platform/pc/bios.h"
#include "platform/runtime/runtime.h"
#include "records/doorfiles.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int waitMs = 10000;
int pollingMs = 2000;

double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

double WallMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void Measure(const char* what, uint8_t dosMajor, int ms) {
    kit::DetectedMachine.DosMajor = dosMajor;
    pc::HeadlessClearKeys();
    pc::HeadlessQueueScript("<wait " + std::to_string(ms) + ">q");
    double wall0 = WallMs(), cpu0 = CpuMs();
    bool extended = false;
    char key = console::ReadDoorKey(extended);
    double wall = WallMs() - wall0, cpu = CpuMs() - cpu0;
    std::printf("%-38s wall %8.0f ms  cpu %8.1f ms  %6.2f %%  (key %c)\n", what, wall, cpu,
                100.0 * cpu / wall, key);
}

void Body() {
    pc::InstallPcServices();
    pc::InstallFossilDriver();
    pc::StartDisplay(pc::DisplayChoice(pc::DisplayKind::Headless));
    pc::InitTextConsole();
    dv::InitDirectVideo();
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) pc::Halt(1);
    if (!pc::ConfigureFossilDriver("0=fd:" + std::to_string(sv[0]))) pc::Halt(1);
    kit::TerminalStateDefaults();
    kit::TerminalState.LocalMode = false;
    kit::TerminalState.ComPort = 0;
    kit::TerminalState.TimeLeft = 600;
    kit::TerminalState.InactivityLimit = 30;
    kit::OpenComm();
    liner::ConfigRa.StatusForeground = 14;
    liner::ConfigRa.StatusBackground = 1;
    liner::DoorExitInfo.Location = "Springfield";
    console::SysopPage = 3;
    Measure("ReadDoorKey wait, time slice given up", 6, waitMs);
    Measure("ReadDoorKey wait, DOS 3 (no time slice)", 3, pollingMs);
    close(sv[1]);
}

} // namespace

int main(int argc, char** argv) {
    // Optional: the two wait lengths in milliseconds.
    if (argc > 1) waitMs = std::atoi(argv[1]);
    if (argc > 2) pollingMs = std::atoi(argv[2]);
    return pc::RunProgram(1, argv, Body);
}
