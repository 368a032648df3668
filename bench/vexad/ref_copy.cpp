// vexad_ref_copy: the reference client for vexad's CPU. It opens its window
// as vexad does and paces its frames with vexad's clock, and all it does for
// a frame is copy a full ready frame (the size of the window) into the window
// surface and hand it to the display server whole. No design in which the
// CPU writes every pixel of every frame can be much cheaper than this.
//
//   vexad_ref_copy [--frames N] [--server-pid PID]
#include "benchstats.h"

#include "vexad/advert.h"
#include "vexad/picture.h"
#include "vexad/psffont.h"
#include "vexad/raster.h"
#include "vexad/scaler.h"
#include "vexad/screen.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace vexad;
    const vexbench::Args args = vexbench::ParseArgs(argc, argv);

    std::string why;
    if (!Screen::StartVideo(why)) {
        std::fprintf(stderr, "vexad_ref_copy: no display: %s\n", why.c_str());
        return 1;
    }
    Screen screen;
    ScreenOptions options = OptionsFromEnvironment();
    options.backend = Backend::Software;
    if (!screen.Open(options, why)) {
        std::fprintf(stderr, "vexad_ref_copy: %s\n", why.c_str());
        return 1;
    }
    SDL_Window* window = screen.Window();
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4) {
        std::fprintf(stderr, "vexad_ref_copy: no 32-bit window surface\n");
        return 1;
    }
    // Two ready frames, the picture at positions 0 and 1, made before the
    // clock starts; the frames alternate.
    Font font;
    if (!LoadPsfFont(FontPath(), font, why)) {
        std::fprintf(stderr, "vexad_ref_copy: %s\n", why.c_str());
        return 1;
    }
    const TextPicture picture = BuiltInPicture();
    const std::vector<uint32_t> raster = RasterizePicture(picture, font, true);
    FrameScaler scaler;
    scaler.Prepare(raster.data(), picture.width * 8, picture.rows * 16, surface->w, surface->h, 0);
    const size_t frameBytes = static_cast<size_t>(surface->pitch) * surface->h;
    std::vector<uint32_t> ready[2];
    for (int i = 0; i < 2; ++i) {
        ready[i].resize(frameBytes / 4);
        scaler.Draw(i, ready[i].data(), surface->pitch / 4, 0xFF000000u);
    }

    vexbench::Meter meter(args.server);
    FrameClock clock;
    const uint32_t total = vexbench::kWarmFrames + args.frames;
    std::memcpy(surface->pixels, ready[0].data(), frameBytes);
    clock.Start();
    for (uint32_t n = 1; n <= total; ++n) {
        if (n == vexbench::kWarmFrames + 1) meter.Begin(args.frames);
        clock.WaitForNext();
        const int64_t woke = MonotonicNs();
        SDL_UpdateWindowSurface(window);
        const int64_t now = MonotonicNs();
        if (n > vexbench::kWarmFrames) meter.Frame(woke, now);
        clock.Shown(now);
        if (n == total) break;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        surface = SDL_GetWindowSurface(window);
        if (surface) std::memcpy(surface->pixels, ready[n % 2].data(), frameBytes);
    }
    meter.End();
    int outW = 0, outH = 0;
    SDL_GetWindowSize(window, &outW, &outH);
    meter.Report("ref-copy", outW, outH, frameBytes, "a full ready frame copied and shown");
    screen.Close();
    SDL_Quit();
    return 0;
}
