// A caller whose terminal stops reading (a full TCP window): the real door
// does not hold the line for the rest of the caller's hour. Its output stops
// moving, and a bound of clock changes later the door ends with the
// transmit time-out's code, its exit report included. The bound is about a
// minute (the kit's unit tests count it on a fake clock); here the test
// setting VEX_TEST_SEND_STALL shortens it to more than 3 changes of the
// clock's second.
#include "tests/e2e/doorprocess.h"

#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

using namespace doore2e;

TEST(NeverReadingCaller, EndsTheDoorWithCode7WhenTheOutputHasNotMovedForTheBound) {
    DoorSite site;
    std::string node = site.MakeNode("node1", {"--time", "60"});
    // A help screen far larger than the socket's buffer and the driver's.
    std::string art;
    while (art.size() < 2u << 20) art += "\x1b[0;1;33;44m" + std::string(64, '\xB1') + "\r\n";
    std::ofstream(site.DoorDir() + "/linehelp.ans", std::ios::binary) << art;

    DoorRun run = StartDoor(site, node, "1", {"VEX_TEST_SEND_STALL=3"});
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntilScreen([](const ScreenRows& s) { return MainScreenDrawn(s); }));
    caller.Send("\x1b[C"); // Help
    ASSERT_TRUE(caller.ReadUntilScreen([](const ScreenRows& s) { return LightBarMovedTo(s, 2); }));
    caller.Send("\r"); // and from here on the caller reads nothing
    const auto start = std::chrono::steady_clock::now();
    const int code = WaitExit(run, 60000);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_EQ(code, pc::ExitCannotSend) << "after " << ms << " ms";
    // Four changes of the second after the output stopped: more than 3 s.
    EXPECT_GE(ms, 3000);
    EXPECT_LE(ms, 30000);
    bool reported = false;
    const ScreenRows last = LocalScreen(run.dump + ".end");
    for (int r = 1; r <= 25; ++r)
        reported =
            reported || RowText(last, r).find("CHARACTER TRANSMIT TIMEOUT") != std::string::npos;
    EXPECT_TRUE(reported) << "no exit report on the local screen";
}

} // namespace
