// Measures the kit's file display over a real link: kitpeer shows a 64 KB
// ANSI file to a caller on a socket pair. Reports the write system calls
// per kilobyte (the driver's counters, and strace when it is installed),
// the throughput against cat of the same file into the same kind of
// socket, and the processor time a door uses while it waits 10 seconds for
// a key.
//
//   kit_showfile_bench [seconds-to-wait]   (default 10)
#include "bench/support/ansi_art.h"
#include "tests/kit/kitpeer_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using benchsupport::MakeArt;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}
double CpuMs(const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 +
           (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

struct ShowResult {
    bool ok = false;
    double firstToLastMs = 0, totalMs = 0;
    unsigned long long writeCalls = 0;
    double cpuMs = 0;
};

ShowResult ShowOnce(const fs::path& dir, size_t expect) {
    ShowResult r;
    auto start = Clock::now();
    kitpeer::Process p = kitpeer::Start(KITPEER, dir, "0=fd:3", {"show", "BENCH.ANS"});
    if (p.pid <= 0) return r;
    kitpeer::TelnetCaller caller(p.link);
    if (!caller.ReadData(1)) return r;
    auto first = Clock::now();
    if (!caller.ReadData(expect)) return r;
    auto last = Clock::now();
    kitpeer::SendAll(p.link, "x");
    std::string out = kitpeer::ReadAll(p.out);
    rusage ru{};
    int code = kitpeer::WaitExit(p.pid, 10000, &ru);
    close(p.link), close(p.out), close(p.err);
    unsigned long long bytes = 0;
    if (std::sscanf(out.c_str(), "writeCalls %llu bytesWritten %llu", &r.writeCalls, &bytes) != 2)
        return r;
    r.ok = code == 0 && caller.data.size() == expect;
    r.firstToLastMs = Ms(last - first);
    r.totalMs = Ms(last - start);
    r.cpuMs = CpuMs(ru);
    return r;
}

// cat of the same file into a socket pair, read by the same caller code.
double CatOnce(const fs::path& file, size_t expect, double& totalMs) {
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(sv[1], 1);
        execlp("cat", "cat", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(sv[1]);
    kitpeer::TelnetCaller caller(sv[0]);
    caller.ReadData(1);
    auto first = Clock::now();
    caller.ReadData(expect);
    auto last = Clock::now();
    kitpeer::WaitExit(pid, 10000);
    close(sv[0]);
    totalMs = Ms(last - start);
    return caller.data.size() == expect ? Ms(last - first) : -1;
}

// kitpeer waits waitMs for a key; returns its processor time.
double WaitOnce(const fs::path& dir, int waitMs) {
    kitpeer::Process p = kitpeer::Start(KITPEER, dir, "0=fd:3", {"wait"});
    usleep(static_cast<useconds_t>(waitMs) * 1000);
    kitpeer::SendAll(p.link, "x");
    rusage ru{};
    int code = kitpeer::WaitExit(p.pid, 10000, &ru);
    close(p.link), close(p.out), close(p.err);
    return code == 0 ? CpuMs(ru) : -1;
}

// Write-type system calls of kitpeer showing the file, counted by strace
// (all descriptors); -1 when strace is not there.
long StraceWrites(const fs::path& dir, size_t expect) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) return -1;
    fs::path log = dir / "strace.log";
    std::string wrapper = "exec strace -f -qq -c -e trace=write,writev,sendto,sendmsg -o " +
                          log.string() + " " + KITPEER + " show BENCH.ANS";
    kitpeer::Process p = kitpeer::Start("/bin/sh", dir, "0=fd:3", {"-c", wrapper});
    kitpeer::TelnetCaller caller(p.link);
    caller.ReadData(expect);
    kitpeer::SendAll(p.link, "x");
    kitpeer::ReadAll(p.out);
    kitpeer::WaitExit(p.pid, 20000);
    close(p.link), close(p.out), close(p.err);
    std::ifstream in(log);
    std::string line;
    long total = -1;
    while (std::getline(in, line)) {
        if (line.find("total") == std::string::npos) continue;
        long seconds = 0, usecs = 0, calls = 0;
        double pct = 0;
        if (std::sscanf(line.c_str(), "%lf %ld.%ld %*d %ld", &pct, &seconds, &usecs, &calls) == 4)
            total = calls;
    }
    return total;
}

} // namespace

int main(int argc, char** argv) {
    int waitSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    fs::path dir = fs::temp_directory_path() / ("vexkit-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    WriteFile(dir / "DORINFO1.DEF", "BENCH BBS\r\nSYSOP\r\n\r\nCOM1\r\n38400 BAUD\r\n0\r\n"
                                    "JOHN\r\nSMITH\r\nTOWN\r\n1\r\n100\r\n60\r\n");
    WriteFile(dir / "EXITINFO.BBS", std::string(2363, '\0'));
    const std::string art = MakeArt(64 * 1024);
    WriteFile(dir / "BENCH.ANS", art);
    const double kb = art.size() / 1024.0;

    std::printf("file: %zu bytes of ANSI art, %d runs each\n", art.size(), 5);
    ShowResult best;
    for (int i = 0; i < 5; ++i) {
        ShowResult r = ShowOnce(dir, art.size());
        if (!r.ok) {
            std::printf("ShowFile run failed\n");
            return 1;
        }
        if (!best.ok || r.firstToLastMs < best.firstToLastMs) best = r;
    }
    std::printf("ShowFile: %.1f ms first to last byte (%.0f KB/s), %.1f ms from start "
                "(%.0f KB/s), %.1f ms processor\n",
                best.firstToLastMs, kb / (best.firstToLastMs / 1000.0), best.totalMs,
                kb / (best.totalMs / 1000.0), best.cpuMs);
    std::printf("write system calls to the caller: %llu, %.2f per KB (driver counter)\n",
                best.writeCalls, best.writeCalls / kb);
    long traced = StraceWrites(dir, art.size());
    if (traced >= 0)
        std::printf("write-type system calls of the whole program (strace): %ld, %.2f per KB\n",
                    traced, traced / kb);

    double catBest = -1, catTotal = 0;
    for (int i = 0; i < 5; ++i) {
        double total = 0;
        double t = CatOnce(dir / "BENCH.ANS", art.size(), total);
        if (t >= 0 && (catBest < 0 || t < catBest)) catBest = t, catTotal = total;
    }
    std::printf("cat: %.2f ms first to last byte, %.1f ms from start (%.0f KB/s)\n", catBest,
                catTotal, kb / (catTotal / 1000.0));

    double base = WaitOnce(dir, 0);
    double waited = WaitOnce(dir, waitSeconds * 1000);
    std::printf("key wait: %.1f ms processor for start-up and end, %.1f ms with a %d s wait: "
                "%.3f%% of one core while waiting\n",
                base, waited, waitSeconds, (waited - base) / (waitSeconds * 10.0));

    fs::remove_all(dir);
    return 0;
}
