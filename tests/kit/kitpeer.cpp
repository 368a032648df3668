// A small program of the kit for the end-to-end test and the benchmark: it
// starts as a door does (PC services, the FOSSIL driver from VEX_FOSSIL, a
// headless local screen, the kit's start-up, the drop files of the current
// directory) and then talks to the caller.
//
//   kitpeer            a coloured greeting line, then every key echoed back
//                      in a line of its own until the caller hangs up (exit
//                      code 1)
//   kitpeer show FILE [TIMES]
//                      ShowFile of FILE (TIMES times, for profiling), then
//                      waits for one key and writes the driver's counters
//                      on standard output
//   kitpeer wait       waits for one key, then ends
#include "directvideo/directvideo.h"
#include "kit/context/dropfiles.h"
#include "kit/context/kitstartup.h"
#include "kit/state/doorstate.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/dooroutput.h"
#include "kit/terminal/fossillink.h"
#include "kit/terminal/showfile.h"
#include "kit/terminal/supervision.h"
#include "platform/display/display.h"
#include "platform/display/textcon.h"
#include "platform/fossil/fossil.h"
#include "platform/pc/bios.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void PeerMain() {
    pc::InstallPcServices();
    pc::InstallFossilDriver();
    pc::DisplayChoice display;
    display.kind = pc::DisplayKind::Headless;
    pc::StartDisplay(display);
    pc::InitTextConsole();
    dv::InitDirectVideo();
    kit::StartKit();

    kit::GetDorinfo();
    if (!kit::TerminalState.LocalMode && !kit::OpenComm()) {
        std::printf("kitpeer: no FOSSIL driver\n");
        pc::Halt(pc::ExitNormal);
    }

    const std::string mode = pc::ParamStr(1);
    if (mode == "show") {
        pc::ResetFossilStats();
        const int times = pc::ParamCount() >= 3 ? std::atoi(pc::ParamStr(3).c_str()) : 1;
        for (int i = 0; i < times; ++i) kit::ShowFile(pc::ParamStr(2), "");
        kit::GetKey();
        pc::FossilCounters c = pc::FossilStats();
        std::printf("writeCalls %llu bytesWritten %llu\n",
                    static_cast<unsigned long long>(c.writeCalls),
                    static_cast<unsigned long long>(c.bytesWritten));
        return;
    }
    if (mode == "wait") {
        kit::GetKey();
        return;
    }
    kit::WriteLnColor(0, 12, 0, "Hello caller");
    for (;;) {
        char key = kit::GetKey();
        kit::WriteLnColor(1, 14, 0, std::string("Key ") + key);
    }
}

} // namespace

int main(int argc, char** argv) {
    return pc::RunProgram(argc, argv, PeerMain);
}
