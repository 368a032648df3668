// Where child programs' standard streams go: the sysop's programs never get
// the caller's line; the programs that talk to the caller do.
#include "console/childstreams.h"

#include "kit/state/terminalstate.h"
#include "platform/display/display.h"
#include "platform/fossil/fossil.h"
#include "platform/pc/intr.h"
#include "platform/pc/regs.h"
#include "platform/runtime/dos.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

class ChildStreamsTest : public testing::Test {
  protected:
    void SetUp() override {
        pc::StartDisplay(pc::DisplayChoice(pc::DisplayKind::Headless));
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        ASSERT_TRUE(pc::ConfigureFossilDriver("0=fd:" + std::to_string(sv[1])));
        kit::TerminalState.LocalMode = false;
        kit::TerminalState.ComPort = 0;
        pc::Registers r;
        r.ax = 0x1C00; // activate port 0, as the door does at every menu cycle
        pc::Intr(0x14, r);
        ASSERT_EQ(r.ax, 0x1954);
    }
    void TearDown() override {
        console::ResetChildStreams();
        pc::ResetFossilDriver();
        close(sv[0]);
        close(sv[1]);
        kit::TerminalState.LocalMode = true;
    }
    // What the caller has received so far.
    std::string CallerGot() {
        std::string got;
        char buf[256];
        ssize_t n;
        while ((n = recv(sv[0], buf, sizeof buf, MSG_DONTWAIT)) > 0) got.append(buf, size_t(n));
        return got;
    }
    int sv[2] = {-1, -1};
};

TEST_F(ChildStreamsTest, TheSysopsProgramNeverTalksToTheCaller) {
    console::DirectChildStreams(console::ChildFor::Sysop);
    pc::Exec("/bin/sh", "/C echo secret; read line; echo \"read:$line\"");
    EXPECT_EQ(pc::DosExitCode(), 0);
    EXPECT_EQ(CallerGot(), "");
}

TEST_F(ChildStreamsTest, TheProtocolTalksToTheCallerOverBlockingStreams) {
    // A line the door uses without blocking: the child must not see that
    // (its read waits for the caller's line), and the door gets its line
    // back as it was.
    int flags = fcntl(sv[1], F_GETFL);
    ASSERT_EQ(fcntl(sv[1], F_SETFL, flags | O_NONBLOCK), 0);
    std::thread caller([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        send(sv[0], "hello\n", 6, 0);
    });
    console::DirectChildStreams(console::ChildFor::Caller);
    pc::Exec("/bin/sh", "/C read line; echo \"got:$line\"");
    caller.join();
    EXPECT_EQ(pc::DosExitCode(), 0);
    EXPECT_EQ(CallerGot(), "got:hello\n");
    EXPECT_TRUE(fcntl(sv[1], F_GETFL) & O_NONBLOCK);
}

TEST_F(ChildStreamsTest, ALocalLogonHasNoCallerToTalkTo) {
    kit::TerminalState.LocalMode = true;
    console::DirectChildStreams(console::ChildFor::Caller);
    pc::Exec("/bin/sh", "/C echo secret");
    EXPECT_EQ(CallerGot(), "");
}

} // namespace
