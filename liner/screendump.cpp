#include "liner/screendump.h"

#include "platform/bios.h"
#include "platform/pcmem.h"
#include "platform/runtime.h"

#include <cstdio>
#include <cstdlib>

namespace liner {

namespace {

pc::ExitProcType previousExitProc = nullptr;
std::string dumpPath;

void ScreenDumpExitProc() {
    pc::ExitProc = previousExitProc;
    DumpScreen(dumpPath);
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
    const char* path = std::getenv(ScreenDumpVariable);
    if (!path || !*path) return;
    dumpPath = path;
    previousExitProc = pc::ExitProc;
    pc::ExitProc = ScreenDumpExitProc;
}

} // namespace liner
