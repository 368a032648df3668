#include "benchstats.h"

#include "vexad/advert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vexbench {

int64_t CpuNs(pid_t pid) {
    clockid_t id = CLOCK_PROCESS_CPUTIME_ID;
    if (pid > 0 && clock_getcpuclockid(pid, &id) != 0) return -1;
    timespec ts{};
    if (clock_gettime(id, &ts) != 0) return -1;
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

Args ParseArgs(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--beside")) {
            a.beside = true;
            continue;
        }
        if (i + 1 >= argc) break;
        if (!std::strcmp(argv[i], "--frames"))
            a.frames = static_cast<uint32_t>(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--server-pid"))
            a.server = static_cast<pid_t>(std::atol(argv[++i]));
        else if (!std::strcmp(argv[i], "--pid"))
            a.pid = static_cast<pid_t>(std::atol(argv[++i]));
        else if (!std::strcmp(argv[i], "--seconds"))
            a.seconds = std::atof(argv[++i]);
    }
    a.frames = std::max<uint32_t>(a.frames, 3);
    return a;
}

namespace {
// The share (in %) of a series' intervals within 1 % of 1/70 s.
double Within1(const std::vector<int64_t>& at) {
    const double period = 1e9 / vexad::kFramesPerSecond;
    int near = 0;
    for (size_t i = 1; i < at.size(); ++i)
        if (std::fabs((at[i] - at[i - 1]) - period) <= 0.01 * period) ++near;
    return 100.0 * near / (at.size() - 1);
}
} // namespace

void Meter::Begin(uint32_t frames) {
    woke_.clear();
    shown_.clear();
    woke_.reserve(frames);
    shown_.reserve(frames);
    server0_ = server_ > 0 ? CpuNs(server_) : -1;
    cpu0_ = CpuNs(client_);
    wall0_ = vexad::MonotonicNs();
}

void Meter::End() {
    wall1_ = vexad::MonotonicNs();
    cpu1_ = CpuNs(client_);
    server1_ = server_ > 0 ? CpuNs(server_) : -1;
}

void Meter::Report(const std::string& client, int outW, int outH, size_t bytesPerFrame,
                   const std::string& how) const {
    const double wall = (wall1_ - wall0_) / 1e9;
    const double period = 1000.0 / vexad::kFramesPerSecond; // ms
    // Frames shown, or for a client watched from outside the frames its
    // clock would have given in that time.
    const double frames = shown_.empty() ? wall * vexad::kFramesPerSecond : shown_.size();
    const double cpu = (cpu1_ - cpu0_) / 1e9;
    const bool server = server0_ >= 0 && server1_ >= 0;
    const double serverCpu = server ? (server1_ - server0_) / 1e9 : 0;

    std::printf("%s, %s, output %dx%d\n", client.c_str(), how.c_str(), outW, outH);
    std::string within = "-", handed = "-", rate = "-";
    int dropped = 0;
    if (shown_.size() > 2) {
        std::vector<double> iv; // ms
        for (size_t i = 1; i < shown_.size(); ++i) iv.push_back((shown_[i] - shown_[i - 1]) / 1e6);
        for (double v : iv)
            if (v > 1.5 * period) ++dropped;
        std::vector<double> sorted = iv;
        std::sort(sorted.begin(), sorted.end());
        auto pct = [&](double p) { return sorted[static_cast<size_t>(p * (sorted.size() - 1))]; };
        const double hz = iv.size() / ((shown_.back() - shown_.front()) / 1e9);
        const double shownShare = Within1(shown_), handedShare = Within1(woke_);
        std::printf("  %zu intervals at %.3f Hz; within 1%% of 1/70 s: %.1f %% when shown, "
                    "%.1f %% when handed over; dropped (>1.5 frames) %d\n",
                    iv.size(), hz, shownShare, handedShare, dropped);
        std::printf("  interval p1 %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms\n", pct(0.01),
                    pct(0.5), pct(0.99), sorted.back());
        // How long the display server took to take a frame.
        std::vector<double> take;
        for (size_t i = 0; i < shown_.size(); ++i) take.push_back((shown_[i] - woke_[i]) / 1e3);
        std::sort(take.begin(), take.end());
        auto at = [&](double p) { return take[static_cast<size_t>(p * (take.size() - 1))]; };
        if (take.back() > 0)
            std::printf("  present (woken to shown) median %.0f us, p90 %.0f us, p99 %.0f us\n",
                        at(0.5), at(0.9), at(0.99));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", shownShare);
        within = buf;
        std::snprintf(buf, sizeof buf, "%.1f", handedShare);
        handed = buf;
        std::snprintf(buf, sizeof buf, "%.3f", hz);
        rate = buf;
    }
    std::printf("  client CPU  %7.1f us/frame, %5.2f %% of one core\n", cpu / frames * 1e6,
                cpu / wall * 100);
    if (server)
        std::printf("  server CPU  %7.1f us/frame, %5.2f %% of one core\n",
                    serverCpu / frames * 1e6, serverCpu / wall * 100);
    if (bytesPerFrame) std::printf("  to the server per frame: %.2f MB\n", bytesPerFrame / 1e6);
    std::printf("RESULT client=%s size=%dx%d frames=%.0f client_us=%.1f client_pct=%.3f "
                "server_us=%s server_pct=%s within1=%s handed1=%s rate=%s dropped=%d bytes=%zu\n",
                client.c_str(), outW, outH, frames, cpu / frames * 1e6, cpu / wall * 100,
                server ? std::to_string(serverCpu / frames * 1e6).c_str() : "-",
                server ? std::to_string(serverCpu / wall * 100).c_str() : "-", within.c_str(),
                handed.c_str(), rate.c_str(), dropped, bytesPerFrame);
    std::fflush(stdout);
}

} // namespace vexbench
