// vexline_door_bench [RUNS]: starts the door RUNS times (default 20) with an
// ANSI caller on a socket pair and measures, on the caller's side, the time
// from the start of the process to the last byte of the main screen, and
// the bytes of that screen: once with an empty wall, once with all 13 slots
// holding a line of 58 characters in changing colours (a full main screen).
#include "bench/support/full_wall.h"
#include "records/linerstore.h"
#include "tests/e2e/doorprocess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

using namespace doore2e;
using benchsupport::FillWall;

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The main screen's bytes: everything up to the point where the door waits.
size_t Calibrate(const DoorSite& site, const std::string& node) {
    DoorRun run = StartDoor(site, node);
    Caller caller(run.caller);
    caller.ReadUntil(" vexline door suite ");
    caller.ReadUntilIdle(1000);
    size_t n = caller.Received().size();
    caller.HangUp();
    WaitExit(run);
    return n;
}

void Measure(const char* what, const DoorSite& site, const std::string& node, int runs) {
    const size_t bytes = Calibrate(site, node);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double start = NowMs();
        DoorRun run = StartDoor(site, node);
        Caller caller(run.caller);
        if (!caller.ReadUntilCount(bytes)) {
            std::fprintf(stderr, "run %d: only %zu of %zu bytes\n", i, caller.Received().size(),
                         bytes);
        }
        ms.push_back(NowMs() - start);
        caller.HangUp();
        WaitExit(run);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s %6zu bytes   start to complete screen: min %6.2f ms  median %6.2f ms  "
                "max %6.2f ms  (%d runs)\n",
                what, bytes, ms.front(), ms[ms.size() / 2], ms.back(), runs);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    DoorSite site;
    const std::string node = site.MakeNode("node1");
    Measure("main screen, empty wall", site, node, runs);
    FillWall(site);
    Measure("main screen, 13 full lines", site, node, runs);
    return 0;
}
