// vexad_bench: vexad's own frame loop (RunAdvert) on the display SDL opens,
// full screen as vexad opens it, in its unattended drift (3 pixels a frame,
// bouncing at the ends, so every frame shows a new position), measured as
// the reference clients are (benchstats.h).
//
//   vexad_bench [--frames N] [--server-pid PID]
#include "benchstats.h"

#include "vexad/advert.h"
#include "vexad/frame.h"
#include "vexad/picture.h"
#include "vexad/psffont.h"
#include "vexad/screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace vexad;
    const vexbench::Args args = vexbench::ParseArgs(argc, argv);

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

    // The drift from the first frame on, as after 700 untouched frames.
    PanState state;
    state.frames = kDriftFrame - 1;
    const int16_t largest = LargestPosition(kPictureWidth);
    int16_t lowest = largest, highest = 0;

    LoopHooks warm;
    warm.maxFrames = vexbench::kWarmFrames;
    RunAdvert(screen, state, largest, warm);

    vexbench::Meter meter(args.server);
    LoopHooks hooks;
    hooks.maxFrames = args.frames;
    hooks.onPresent = [&](uint32_t, const FrameTimes& t, PanState& s) {
        meter.Frame(t.woke, t.shown);
        lowest = std::min(lowest, s.position);
        highest = std::max(highest, s.position);
    };
    const uint64_t shown0 = screen.PixelsShown();
    meter.Begin(args.frames);
    const LoopResult result = RunAdvert(screen, state, largest, hooks);
    meter.End();

    // What a frame hands the display server: the parts that changed, or for
    // a renderer the whole output.
    size_t bytes = static_cast<size_t>(outW) * outH * 4;
    if (screen.Using() == Backend::Software)
        bytes = static_cast<size_t>((screen.PixelsShown() - shown0) * 4 / result.frames);
    meter.Report(screen.Using() == Backend::Software ? "vexad" : "vexad-gpu", outW, outH, bytes,
                 screen.Describe() + ", positions " + std::to_string(lowest) + " to " +
                     std::to_string(highest));
    screen.Close();
    SDL_Quit();
    return 0;
}
