#include "vexad/commandline.h"

#include "vexad/psffont.h"

#include <cstring>

namespace vexad {

Request ReadCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) return Request::Help;
        if (!std::strcmp(argv[i], "--version")) return Request::Version;
    }
    return Request::Run;
}

std::string HelpText() {
    std::string text = "Usage: vexad [--help | --version]\n"
                       "\n"
                       "The advert screen of the vexline suite: pans a wide colour picture across\n"
                       "the screen at 70 frames a second. Left and Right (keypad 4 and 6) take\n"
                       "over the pan, Esc ends it. It takes no other parameters.\n"
                       "\n"
                       "  --help     print this text and end\n"
                       "  --version  print the version and end\n"
                       "\n"
                       "Environment:\n"
                       "  VEXAD_FONT=FILE            the PSF console font to draw with\n"
                       "                             (default ";
    text += kDefaultFontPath;
    text += ")\n"
            "  VEXAD_WINDOW=WIDTHxHEIGHT  a window of that size instead of the full screen\n"
            "  VEXAD_RENDER=gpu|software  how frames reach the screen (default: gpu where a\n"
            "                             real GPU renders, else software)\n"
            "  SDL_VIDEODRIVER=NAME       SDL's display driver: x11, wayland or kmsdrm\n";
    return text;
}

std::string VersionText() {
    return std::string("vexad ") + kVersion + "\n";
}

} // namespace vexad
