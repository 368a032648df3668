// vexad: the advert screen of the vexline suite. Pans the
// built-in 400-column picture across an SDL2 window (an X11 or Wayland
// desktop, or the Linux console through KMS/DRM) at 70 frames a second.
//
// Command line: none (--help and --version print their text and end).
// Environment: VEXAD_FONT, the PSF console font (default Debian's
// console-data default8x16.psf.gz); VEXAD_WINDOW=WIDTHxHEIGHT, a window
// instead of the full screen; VEXAD_RENDER=gpu|software, the way to the
// screen (default: the GPU when there is a real one). SDL's own variables
// (SDL_VIDEODRIVER, ...) apply.
#include "vexad/advert.h"
#include "vexad/closing.h"
#include "vexad/commandline.h"
#include "vexad/frame.h"
#include "vexad/picture.h"
#include "vexad/psffont.h"
#include "vexad/screen.h"

#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace vexad;
    switch (ReadCommandLine(argc, argv)) {
    case Request::Help: std::fputs(HelpText().c_str(), stdout); return 0;
    case Request::Version: std::fputs(VersionText().c_str(), stdout); return 0;
    case Request::Run: break;
    }
    std::setlocale(LC_CTYPE, "");

    // Start 1: the colour display test.
    std::string why;
    if (!Screen::StartVideo(why)) {
        std::fprintf(stderr, "vexad: no display: %s\n", why.c_str());
        PrintCp437(NoColorMessage() + ClosingLines());
        SDL_Quit();
        return 0;
    }

    // The character generator.
    Font font;
    const std::string fontPath = FontPath();
    if (!LoadPsfFont(fontPath, font, why)) {
        std::fprintf(stderr,
                     "vexad: cannot load the console font: %s\n"
                     "vexad: install Debian's console-data package or set %s to a PSF font file\n",
                     why.c_str(), kFontVariable);
        SDL_Quit();
        return 1;
    }

    Screen screen;
    if (!screen.Open(OptionsFromEnvironment(), why)) {
        std::fprintf(stderr, "vexad: no display: %s\n", why.c_str());
        PrintCp437(NoColorMessage() + ClosingLines());
        SDL_Quit();
        return 0;
    }
    if (!screen.Load(BuiltInPicture(), font, why)) {
        std::fprintf(stderr, "vexad: cannot set up the picture: %s\n", why.c_str());
        screen.Close();
        SDL_Quit();
        return 1;
    }

    // Start 2 and the frames until Esc.
    PanState state;
    RunAdvert(screen, state, LargestPosition(kPictureWidth));

    // End.
    screen.Close();
    SDL_Quit();
    PrintCp437(ClosingLines());
    return 0;
}
