// Callers on the terminals they have, with the real vexline program: what
// reaches the caller before a sysop's child program takes over, the bright
// colours on a UTF-8 link as a terminal of today draws them, and a caller
// without ANSI.
#include "tests/e2e/doorprocess.h"

#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace doore2e;
namespace fs = std::filesystem;

constexpr const char* ArtMark = " vexline door suite ";

void WriteScript(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    chmod(path.c_str(), 0755);
}

bool WaitForFile(const std::string& path, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The sysop's shell (Alt-J) takes the sysop's terminal while the caller
// waits: the notice the caller got is whole, line end and colour after it
// included, while the shell still runs.
TEST(CallerTerminals, TheCallersNoticeHasLeftBeforeTheSysopsShellStarts) {
    DoorSite site;
    std::string node = site.MakeNode("node1");
    const std::string started = site.Root() + "/shell-started";
    const std::string shell = site.Root() + "/shell.sh";
    WriteScript(shell, "#!/bin/sh\ntouch '" + started + "'\nsleep 3\n");
    DoorRun run = StartDoor(site, node, "1", {"COMSPEC=" + shell, "VEX_HEADLESS_KEYS=<M-j>"});
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntil(ArtMark));
    ASSERT_TRUE(WaitForFile(started, 10000));
    caller.ReadUntilIdle(500, 2000);
    const std::string notice = "SYSOP HAS SHELLED TO DOS !!!";
    const std::string& got = caller.Received();
    const size_t at = got.rfind(notice);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(got.substr(at + notice.size()), "\x1b[0;0;30;40m\r\n\x1b[0;1;31;40m");
    // After the shell the screen is drawn again.
    EXPECT_TRUE(caller.ReadUntil(ArtMark, 10000));
    caller.Send("\x1b");
    EXPECT_EQ(WaitExit(run), pc::ExitNormal);
}

} // namespace
