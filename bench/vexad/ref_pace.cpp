// vexad_ref_pace: the reference client for vexad's frame pacing. It keeps
// vexad's frame clock but draws and shows nothing: the share of its
// intervals within 1 % of 1/70 s is what the clock alone reaches on this
// machine at this moment. Alone it opens its window as vexad does; with
// --beside it opens none and runs next to another client (started just
// before it), so that both see the same moments of a shared machine without
// a window of its own covering the other's.
//
//   vexad_ref_pace [--frames N] [--server-pid PID] [--beside]
#include "benchstats.h"

#include "vexad/advert.h"
#include "vexad/screen.h"

#include <SDL.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace vexad;
    const vexbench::Args args = vexbench::ParseArgs(argc, argv);

    std::string why;
    Screen screen;
    if (!args.beside) {
        ScreenOptions options = OptionsFromEnvironment();
        options.backend = Backend::Software;
        if (!Screen::StartVideo(why) || !screen.Open(options, why)) {
            std::fprintf(stderr, "vexad_ref_pace: no display: %s\n", why.c_str());
            return 1;
        }
    }

    vexbench::Meter meter(args.server);
    FrameClock clock;
    const uint32_t total = vexbench::kWarmFrames + args.frames;
    clock.Start();
    for (uint32_t n = 1; n <= total; ++n) {
        if (n == vexbench::kWarmFrames + 1) meter.Begin(args.frames);
        clock.WaitForNext();
        const int64_t now = MonotonicNs();
        if (n > vexbench::kWarmFrames) meter.Frame(now, now);
        clock.Shown(now);
        SDL_Event event;
        while (!args.beside && SDL_PollEvent(&event)) {
        }
    }
    meter.End();
    int outW = 0, outH = 0;
    if (!args.beside) SDL_GetWindowSize(screen.Window(), &outW, &outH);
    meter.Report(args.beside ? "ref-pace-beside" : "ref-pace", outW, outH, 0,
                 args.beside ? "the clock alone, no window" : "the clock alone, nothing drawn");
    screen.Close();
    if (!args.beside) SDL_Quit();
    return 0;
}
