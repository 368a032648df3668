// The terminal backend on a pseudo-terminal: bytes written to the terminal
// for one changed cell and for a page where every cell changed, the cost of
// the render calls when nothing changed, and the processor time used by a
// program that waits ten seconds for a key.
#include "platform/display/display.h"
#include "platform/pc/bios.h"
#include "platform/pc/idle.h"
#include "platform/pc/pcmem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace pc;

// A pseudo-terminal of 80 x 25 with the terminal backend on its slave side.
// A thread reads everything the backend writes (so that a large redraw never
// blocks on a full pseudo-terminal) and counts it. To close a measurement, a
// marker is written to the slave behind the backend's output; the bytes up
// to the marker are the measurement.
class PtyDisplay {
  public:
    explicit PtyDisplay(const char* termType) {
        InstallPcServices();
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        ioctl(master_, TIOCSWINSZ, &ws);
        marker_ = open(ptsname(master_), O_WRONLY | O_NOCTTY);
        reader_ = std::thread([this] { Read(); });
        DisplayChoice choice(DisplayKind::Device);
        choice.device = ptsname(master_);
        choice.termType = termType;
        StartDisplay(choice);
        Measure();
    }
    ~PtyDisplay() {
        StopDisplay();
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (marker_ >= 0) close(marker_);
        if (master_ >= 0) close(master_);
    }
    bool Ok() const { return marker_ >= 0 && ActiveDisplay() == DisplayKind::Device; }
    // Bytes written to the terminal since the last call.
    size_t Measure() {
        std::unique_lock lock(m_);
        int want = marks_ + 1;
        if (write(marker_, kMarker, sizeof kMarker - 1) < 0) return 0;
        cv_.wait(lock, [&] { return marks_ >= want; });
        size_t n = bytes_;
        bytes_ = 0;
        return n;
    }

  private:
    static constexpr char kMarker[] = "\x01\x02\x03MARK\x03\x02\x01";
    void Read() {
        const std::string marker(kMarker);
        std::string tail;
        char buf[8192];
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            std::string window = tail + std::string(buf, size_t(n));
            int found = 0;
            for (size_t at = window.find(marker); at != std::string::npos;
                 at = window.find(marker, at + 1))
                ++found;
            tail = window.substr(window.size() - std::min(window.size(), marker.size() - 1));
            std::lock_guard lock(m_);
            bytes_ += size_t(n) - size_t(found) * marker.size();
            marks_ += found;
            cv_.notify_all();
        }
    }
    int master_ = -1, marker_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::condition_variable cv_;
    size_t bytes_ = 0;
    int marks_ = 0;
};

void Put(int cell, uint8_t ch, uint8_t attr) {
    Mem(ColorSeg, uint16_t(cell * 2)) = ch;
    Mem(ColorSeg, uint16_t(cell * 2 + 1)) = attr;
}

// A screen of the door: grey text with some coloured lines.
void TypicalPage() {
    for (int i = 0; i < 2000; ++i) Put(i, uint8_t('a' + i % 26), (i / 80) % 4 ? 0x07 : 0x1E);
}

void BM_RenderOneChangedCell(benchmark::State& state, const char* termType) {
    PtyDisplay d(termType);
    if (!d.Ok()) return state.SkipWithError("no pseudo-terminal");
    TypicalPage();
    RenderNow();
    d.Measure();
    size_t bytes = 0;
    uint8_t ch = 'A';
    for (auto _ : state) {
        Put(12 * 80 + 40, ch, 0x0E);
        ch = ch == 'A' ? 'B' : 'A';
        RenderNow();
        bytes += d.Measure();
    }
    state.counters["bytes_per_render"] =
        benchmark::Counter(double(bytes) / double(state.iterations()));
}

// Every cell changes: the character and, with perCellColour, the colour.
void BM_RenderFullPage(benchmark::State& state, const char* termType, bool perCellColour) {
    PtyDisplay d(termType);
    if (!d.Ok()) return state.SkipWithError("no pseudo-terminal");
    TypicalPage();
    RenderNow();
    d.Measure();
    size_t bytes = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < 2000; ++i) {
            uint8_t attr = perCellColour ? uint8_t((i + round) % 127 + 1) : 0x07;
            Put(i, uint8_t('A' + (i + round) % 26), attr);
        }
        RenderNow();
        bytes += d.Measure();
    }
    state.counters["bytes_per_render"] =
        benchmark::Counter(double(bytes) / double(state.iterations()));
}

void BM_RenderNowUnchanged(benchmark::State& state) {
    PtyDisplay d("xterm-256color");
    if (!d.Ok()) return state.SkipWithError("no pseudo-terminal");
    TypicalPage();
    RenderNow();
    d.Measure();
    for (auto _ : state) RenderNow();
    if (d.Measure() != 0) state.SkipWithError("wrote without a change");
}

void BM_MaybeRender(benchmark::State& state) {
    PtyDisplay d("xterm-256color");
    if (!d.Ok()) return state.SkipWithError("no pseudo-terminal");
    TypicalPage();
    for (auto _ : state) MaybeRender();
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A program waiting for a key as the BIOS key wait does: pump, then idle.
void BM_WaitTenSecondsForAKey(benchmark::State& state, DisplayKind kind) {
    PtyDisplay d("xterm-256color");
    if (!d.Ok()) return state.SkipWithError("no pseudo-terminal");
    if (kind == DisplayKind::Headless) StartDisplay(DisplayKind::Headless);
    TypicalPage();
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = CpuSeconds();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            PumpKeys();
            if (BiosKeyWaiting()) PopBiosKey();
            Idle(IdleSliceMs);
        }
        cpu += CpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["cpu_percent_of_a_core"] = benchmark::Counter(100.0 * cpu / wall);
}

BENCHMARK_CAPTURE(BM_RenderOneChangedCell, xterm_256color, "xterm-256color");
BENCHMARK_CAPTURE(BM_RenderOneChangedCell, screen, "screen");
BENCHMARK_CAPTURE(BM_RenderFullPage, xterm_256color_one_colour, "xterm-256color", false);
BENCHMARK_CAPTURE(BM_RenderFullPage, xterm_256color_colour_per_cell, "xterm-256color", true);
BENCHMARK_CAPTURE(BM_RenderFullPage, screen_one_colour, "screen", false);
BENCHMARK_CAPTURE(BM_RenderFullPage, screen_colour_per_cell, "screen", true);
BENCHMARK(BM_RenderNowUnchanged);
BENCHMARK(BM_MaybeRender);
BENCHMARK_CAPTURE(BM_WaitTenSecondsForAKey, terminal, DisplayKind::Device)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_WaitTenSecondsForAKey, headless, DisplayKind::Headless)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
