// A caller whose terminal stops reading (a full TCP window): the real door
// does not hold the line for the rest of the caller's hour. Its output stops
// moving, and about a minute of clock changes later the door ends with the
// transmit time-out's code, its exit report included.
#include "tests/e2e/doorprocess.h"

#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

using namespace doore2e;

TEST(NeverReadingCaller, EndsTheDoorWithCode7AboutAMinuteAfterTheOutputStops) {
    DoorSite site;
    std::string node = site.MakeNode("node1", {"--time", "60"});
    // A help screen far larger than the socket's buffer and the driver's.
    std::string art;
    while (art.size() < 2u << 20) art += "\x1b[0;1;33;44m" + std::string(64, '\xB1') + "\r\n";
    std::ofstream(site.DoorDir() + "/linehelp.ans", std::ios::binary) << art;

    const auto start = std::chrono::steady_clock::now();
    DoorRun run = StartDoor(site, node);
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntil(" vexline door suite "));
    caller.ReadUntilIdle(300);
    caller.Send("\x1b[C"); // Help
    caller.ReadUntilIdle(300);
    caller.Send("\r"); // and from here on the caller reads nothing
    const int code = WaitExit(run, 100000);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_EQ(code, pc::ExitCannotSend) << "after " << seconds << " s";
    EXPECT_GE(seconds, 55);
    EXPECT_LE(seconds, 90);
}

} // namespace
