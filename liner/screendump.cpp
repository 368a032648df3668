#include "liner/screendump.h"

#include "platform/pc/bios.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/runtime.h"

#include <cstdio>
#include <cstdlib>

namespace liner {

namespace {

pc::ExitProcType beforeReportNext = nullptr, finalNext = nullptr;

std::string DumpPath() {
    const char* path = std::getenv(ScreenDumpVariable);
    return path ? path : "";
}

void BeforeReportExitProc() {
    pc::ExitProc = beforeReportNext;
    DumpScreen(DumpPath());
}

void FinalExitProc() {
    pc::ExitProc = finalNext;
    DumpScreen(DumpPath() + ".end");
}

} // namespace

void DumpScreen(const std::string& hostPath) {
    pc::VideoState video = pc::CurrentVideo();
    const uint32_t at = pc::Linear(video.segment, video.pageOffset);
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f) return;
    std::fwrite(&pc::PcMem[at], 1, 80 * 25 * 2, f);
    std::fclose(f);
}

void InstallScreenDump() {
    if (DumpPath().empty()) return;
    beforeReportNext = pc::ExitProc;
    pc::ExitProc = BeforeReportExitProc;
}

void InstallFinalScreenDump() {
    if (DumpPath().empty()) return;
    finalNext = pc::ExitProc;
    pc::ExitProc = FinalExitProc;
}

} // namespace liner
