// The console share with one viewer attached: the door changes cells of the
// local screen and waits (the idle wait brings the viewer up to date), and
// the viewer, on the other end of the socket, reads until the change has
// arrived. Anchor: the same bytes through a bare socket pair, in the same
// run. Counters: bytes on the socket per change, and per idle wait with
// nothing changed.
#include "platform/display/display.h"
#include "platform/display/textcon.h"
#include "platform/pc/bios.h"
#include "platform/pc/idle.h"
#include "platform/pc/pcmem.h"
#include "platform/share/consoleshare.h"
#include "platform/share/shareproto.h"
#include "platform/share/sharesocket.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using pc::share::Frame;

pc::ShareStatus Status() {
    return {"Bench Caller", 60, "Benchmarking"};
}

struct Attached {
    std::string root, dir;
    int fd = -1;
    std::string in;
    size_t received = 0;
    Attached() {
        char tmpl[] = "/tmp/vexshare-bench-XXXXXX";
        root = mkdtemp(tmpl);
        dir = root + "/run";
        pc::InstallPcServices();
        pc::StartConsoleShare("1", Status, {dir});
        fd = pc::ConnectShare(pc::ShareSocketPath(dir, "1"));
        std::string hello;
        pc::share::AppendFrame(hello, Frame::Hello, std::string(1, '\1'));
        pc::SendShare(fd, hello);
        WaitFor(Frame::Page);
    }
    ~Attached() {
        close(fd);
        pc::StopConsoleShare();
        std::system(("rm -rf " + root).c_str());
    }
    // Serves the door's side until a frame of this type has arrived.
    void WaitFor(Frame type) {
        pc::share::Message m;
        for (;;) {
            while (pc::share::TakeFrame(in, m))
                if (m.type == type) return;
            pc::Idle(0);
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) continue;
            int passed = -1;
            size_t before = in.size();
            pc::ReceiveShare(fd, in, 65536, passed);
            received += in.size() - before;
        }
    }
};

void BM_OneChangedCellToTheViewer(benchmark::State& state) {
    Attached a;
    uint8_t ch = 'A';
    size_t start = a.received;
    for (auto _ : state) {
        pc::Mem(pc::ColorSeg, 2 * (12 * 80 + 40)) = ch = ch == 'A' ? 'B' : 'A';
        a.WaitFor(Frame::Changes);
    }
    state.counters["bytes_per_change"] =
        benchmark::Counter(double(a.received - start) / double(state.iterations()));
}
BENCHMARK(BM_OneChangedCellToTheViewer);

void BM_WholeRowChangedToTheViewer(benchmark::State& state) {
    Attached a;
    uint8_t attr = 0x1F;
    size_t start = a.received;
    for (auto _ : state) {
        attr ^= 0x0F;
        for (int c = 0; c < 80; ++c) pc::Mem(pc::ColorSeg, uint16_t(2 * (5 * 80 + c) + 1)) = attr;
        a.WaitFor(Frame::Changes);
    }
    state.counters["bytes_per_change"] =
        benchmark::Counter(double(a.received - start) / double(state.iterations()));
}
BENCHMARK(BM_WholeRowChangedToTheViewer);

void BM_IdleWaitNothingChanged(benchmark::State& state) {
    Attached a;
    size_t start = a.received;
    for (auto _ : state) {
        pc::Idle(0);
        pollfd p{a.fd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) {
            int passed = -1;
            size_t before = a.in.size();
            pc::ReceiveShare(a.fd, a.in, 65536, passed);
            a.received += a.in.size() - before;
        }
    }
    state.counters["bytes_per_wait"] =
        benchmark::Counter(double(a.received - start) / double(state.iterations()));
}
BENCHMARK(BM_IdleWaitNothingChanged);

void BM_IdleWaitNobodyAttached(benchmark::State& state) {
    char tmpl[] = "/tmp/vexshare-bench-XXXXXX";
    std::string root = mkdtemp(tmpl);
    pc::InstallPcServices();
    pc::StartConsoleShare("1", Status, {root + "/run"});
    for (auto _ : state) pc::Idle(0);
    pc::StopConsoleShare();
    std::system(("rm -rf " + root).c_str());
}
BENCHMARK(BM_IdleWaitNobodyAttached);

// Long output without a wait: the door writes text through the local text
// console for a second; the viewer's changes arrive at the display's frame
// rate. Counter: the longest time between two arrivals.
void BM_LongOutputLongestGapBetweenChanges(benchmark::State& state) {
    Attached a;
    pc::InitTextConsole();
    pc::StartDisplay(pc::DisplayChoice(pc::DisplayKind::Headless));
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    long n = 0;
    for (auto _ : state) {
        auto start = Clock::now(), last = start;
        while (Clock::now() - start < std::chrono::seconds(1)) {
            // Numbered, so that no two moments of the output look alike.
            pc::ConWrite("The quick brown fox jumps over the lazy dog " + std::to_string(++n) +
                         ". ");
            pollfd p{a.fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) continue;
            int passed = -1;
            a.in.clear();
            pc::ReceiveShare(a.fd, a.in, 65536, passed);
            auto now = Clock::now();
            longest =
                std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
    }
    state.counters["longest_gap_ms"] = longest;
}
BENCHMARK(BM_LongOutputLongestGapBetweenChanges)->Iterations(2)->Unit(benchmark::kMillisecond);

// Anchor: eleven bytes written and read back over a socket pair.
void BM_AnchorElevenBytesOverASocketPair(benchmark::State& state) {
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    char buf[16] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(write(sv[0], buf, 11));
        pollfd p{sv[1], POLLIN, 0};
        poll(&p, 1, -1);
        benchmark::DoNotOptimize(read(sv[1], buf, sizeof buf));
    }
    close(sv[0]);
    close(sv[1]);
}
BENCHMARK(BM_AnchorElevenBytesOverASocketPair);

} // namespace

BENCHMARK_MAIN();
