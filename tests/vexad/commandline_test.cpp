// The command line (--help, --version, everything else ignored) and the
// check that keeps the Wayland library's complaint about a missing runtime
// directory off the screen.
#include "vexad/commandline.h"
#include "vexad/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vexad;

TEST(VexadCommandLine, OnlyHelpAndVersionAreAnswered) {
    struct Row {
        std::vector<const char*> args;
        Request want;
    } rows[] = {
        {{}, Request::Run},
        {{"--help"}, Request::Help},
        {{"--version"}, Request::Version},
        {{"1", "--version"}, Request::Version},      // anywhere on the line
        {{"--version", "--help"}, Request::Version}, // the first one counts
        {{"-h"}, Request::Run},                      // not known: ignored
        {{"--HELP"}, Request::Run},                  // exact
        {{"/debug", "--helpme"}, Request::Run},
    };
    for (const Row& r : rows) {
        std::vector<const char*> argv = {"vexad"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        EXPECT_EQ(ReadCommandLine(static_cast<int>(argv.size()), argv.data()), r.want)
            << (r.args.empty() ? "(none)" : r.args[0]);
    }
}

TEST(VexadCommandLine, Texts) {
    EXPECT_EQ(VersionText(), std::string("vexad ") + kVersion + "\n");
    const std::string help = HelpText();
    EXPECT_EQ(help.rfind("Usage: vexad [--help | --version]\n", 0), 0u);
    for (const char* word : {"--help", "--version", "Esc", "VEXAD_FONT", "VEXAD_WINDOW",
                             "VEXAD_RENDER", "SDL_VIDEODRIVER", kDefaultFontPath})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    EXPECT_EQ(help.back(), '\n');
}

TEST(VexadCommandLine, WaylandNeedsASocketItCanFind) {
    struct Row {
        const char *socket, *display, *runtime;
        bool want;
    } rows[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "", false},
        {nullptr, "wayland-0", "run/user/1000", false}, // not absolute: refused
        {nullptr, nullptr, "/run/user/1000", true},
        {nullptr, "wayland-1", "/run/user/1000", true},
        {nullptr, "/tmp/wayland-9", nullptr, true}, // a path needs no directory
        {"5", nullptr, nullptr, true},              // a connection handed over
        {"", "wayland-0", nullptr, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(WaylandReachable(r.socket, r.display, r.runtime), r.want)
            << (r.socket ? r.socket : "-") << " " << (r.display ? r.display : "-") << " "
            << (r.runtime ? r.runtime : "-");
}
