// vexad_bench: runs vexad's own frame loop (RunAdvert) for a number of
// frames on the display SDL opens, full screen as vexad does, panning all
// the time, and reports the CPU time a frame costs and how evenly the frames
// are presented.
//
//   vexad_bench [--frames N] [--server-pid PID]
//
// N frames give N - 1 intervals (default 1001: 1000 intervals). With
// --server-pid, the CPU time the X server spent in the same period is shown
// too (read from /proc/PID/stat).
#include "vexad/advert.h"
#include "vexad/frame.h"
#include "vexad/picture.h"
#include "vexad/psffont.h"
#include "vexad/screen.h"

#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

double CpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// utime + stime of a process, in seconds; -1 when unknown.
double ProcessCpuSeconds(long pid) {
    if (pid <= 0) return -1;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Fields after the command: state is field 3; utime 14, stime 15.
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() < 13) return -1;
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / sysconf(_SC_CLK_TCK);
}

} // namespace

int main(int argc, char** argv) {
    using namespace vexad;
    uint32_t frames = 1001;
    long serverPid = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = static_cast<uint32_t>(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--server-pid") && i + 1 < argc)
            serverPid = std::atol(argv[++i]);
    }
    if (frames < 3) frames = 3;

    std::string why;
    if (!Screen::StartVideo(why)) {
        std::fprintf(stderr, "vexad_bench: no display: %s\n", why.c_str());
        return 1;
    }
    Font font;
    if (!LoadPsfFont(FontPath(), font, why)) {
        std::fprintf(stderr, "vexad_bench: %s\n", why.c_str());
        return 1;
    }
    Screen screen;
    if (!screen.Open(OptionsFromEnvironment(), why) || !screen.Load(BuiltInPicture(), font, why)) {
        std::fprintf(stderr, "vexad_bench: %s\n", why.c_str());
        return 1;
    }
    int outW = 0, outH = 0;
    SDL_GetWindowSize(screen.Window(), &outW, &outH);

    // A user holding Right: the picture pans (and bounces) all the time.
    PanState state;
    KeyPressed(state, PanKey::Right);
    const int16_t largest = LargestPosition(kPictureWidth);
    std::vector<int64_t> presented, lateness;
    presented.reserve(frames);
    lateness.reserve(frames);
    int16_t lowest = largest, highest = 0;

    // Settle first (window mapping, first uploads), then measure.
    LoopHooks warm;
    warm.maxFrames = 35;
    RunAdvert(screen, state, largest, warm);

    const double cpu0 = CpuSeconds(), server0 = ProcessCpuSeconds(serverPid);
    const int64_t wall0 = MonotonicNs();
    LoopHooks hooks;
    hooks.maxFrames = frames;
    hooks.onPresent = [&](uint32_t, int64_t deadline, int64_t ns, PanState& s) {
        presented.push_back(ns);
        lateness.push_back(ns - deadline);
        lowest = std::min(lowest, s.position);
        highest = std::max(highest, s.position);
        // Keep panning: turn round at the ends.
        if (s.position >= largest) KeyPressed(s, PanKey::Left);
        if (s.position <= 0 && s.frames > 100) KeyPressed(s, PanKey::Right);
    };
    const LoopResult result = RunAdvert(screen, state, largest, hooks);
    const int64_t wall1 = MonotonicNs();
    const double cpu1 = CpuSeconds(), server1 = ProcessCpuSeconds(serverPid);

    std::vector<double> iv; // intervals in ms
    for (size_t i = 1; i < presented.size(); ++i)
        iv.push_back((presented[i] - presented[i - 1]) / 1e6);
    const double period = 1000.0 / kFramesPerSecond;
    double sum = 0, sq = 0;
    for (double v : iv) sum += v;
    const double mean = sum / iv.size();
    for (double v : iv) sq += (v - mean) * (v - mean);
    const double sd = std::sqrt(sq / iv.size());
    std::vector<double> sorted = iv;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double p) { return sorted[static_cast<size_t>(p * (sorted.size() - 1))]; };
    int dropped = 0, offBy1pc = 0;
    for (double v : iv) {
        if (v > 1.5 * period) ++dropped;
        if (std::fabs(v - period) > 0.01 * period) ++offBy1pc;
    }
    const double span = (presented.back() - presented.front()) / 1e9;
    const double rate = iv.size() / span;
    const double wall = (wall1 - wall0) / 1e9, cpu = cpu1 - cpu0;

    std::printf("vexad_bench: %u frames (%zu intervals), %s, video %s, output %dx%d\n",
                result.frames, iv.size(), screen.Describe().c_str(), SDL_GetCurrentVideoDriver(),
                outW, outH);
    std::printf("  frame rate         %.3f Hz (target 70, %+.3f%%)\n", rate,
                (rate / 70.0 - 1) * 100);
    std::printf(
        "  interval           mean %.3f ms, sd %.3f ms, min %.3f, p1 %.3f, p99 %.3f, max %.3f ms\n",
        mean, sd, sorted.front(), pct(0.01), pct(0.99), sorted.back());
    std::printf("  intervals off >1%%  %d of %zu; dropped (>1.5 frames) %d; re-timed %u\n",
                offBy1pc, iv.size(), dropped, result.late);
    std::sort(lateness.begin(), lateness.end());
    std::printf(
        "  after deadline     median %.3f ms, p99 %.3f ms, max %.3f ms (wake-up and present)\n",
        lateness[lateness.size() / 2] / 1e6, lateness[lateness.size() * 99 / 100] / 1e6,
        lateness.back() / 1e6);
    std::printf("  vexad CPU          %.1f us/frame, %.2f%% of one core\n",
                cpu / result.frames * 1e6, cpu / wall * 100);
    if (server0 >= 0 && server1 >= 0)
        std::printf("  X server CPU       %.1f us/frame, %.2f%% of one core\n",
                    (server1 - server0) / result.frames * 1e6, (server1 - server0) / wall * 100);
    std::printf("  panned over        positions %d to %d\n", lowest, highest);

    screen.Close();
    SDL_Quit();
    return 0;
}
