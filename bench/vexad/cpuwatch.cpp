// vexad_cpuwatch: the CPU a running program and the display server use over
// some seconds, watched from outside (the real vexad binary, which measures
// nothing itself), in the format of the other benchmarks.
//
//   vexad_cpuwatch --pid PID --server-pid PID --seconds S [NAME WIDTHxHEIGHT]
#include "benchstats.h"

#include <cstdio>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
    const vexbench::Args args = vexbench::ParseArgs(argc, argv);
    if (args.pid <= 0 || args.seconds <= 0) {
        std::fprintf(stderr, "usage: vexad_cpuwatch --pid PID --server-pid PID --seconds S "
                             "[NAME WIDTHxHEIGHT]\n");
        return 2;
    }
    // The trailing words, after the options.
    std::string name = "watched", size = "0x0";
    int word = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] == '-') {
            ++i;
            continue;
        }
        if (word == 0) name = argv[i];
        if (word == 1) size = argv[i];
        ++word;
    }
    int w = 0, h = 0;
    std::sscanf(size.c_str(), "%dx%d", &w, &h);

    vexbench::Meter meter(args.server, args.pid);
    meter.Begin(0);
    const long ns = static_cast<long>(args.seconds * 1e9);
    timespec ts{static_cast<time_t>(ns / 1000000000), ns % 1000000000};
    while (nanosleep(&ts, &ts) != 0) {
    }
    meter.End();
    if (vexbench::CpuNs(args.pid) < 0) {
        std::fprintf(stderr, "vexad_cpuwatch: process %d ended while watched\n", args.pid);
        return 1;
    }
    meter.Report(name, w, h, 0, "watched from outside");
    return 0;
}
