// Activation, configuration mistakes, and the program's standard streams.
#include "link_fixture.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/wait.h>
#include <termios.h>

namespace fossiltest {
namespace {

class Setup : public LinkTest {};

TEST_F(Setup, ActivationAnswersConfiguredPortsOnly) {
    MakeSocketPeer(peer);
    std::string messages;
    ASSERT_TRUE(pc::ConfigureFossilDriver(peer.config + ";*=none", &messages)) << messages;
    EXPECT_EQ(Status(0), 0x0300); // not active yet: not answered
    for (uint8_t function : {0x1C, 0x04}) {
        pc::Registers r = Call(function, 0x00FF);
        EXPECT_EQ(r.ax, Signature);
        EXPECT_EQ(r.bx, 0x051C); // revision 5, functions up to 1Ch
        EXPECT_EQ(Call(function, 0).ax, Signature);
        EXPECT_EQ(Call(function, 1).ax, pc::Word(function, 0)); // "none"
        EXPECT_EQ(Call(function, 0x0100).ax, pc::Word(function, 0));
    }
}

TEST_F(Setup, MissingDeviceIsReportedAndLeavesItsPortUnanswered) {
    std::string messages;
    EXPECT_FALSE(pc::ConfigureFossilDriver("COM2=/dev/no-such-tty;*=none", &messages));
    EXPECT_NE(messages.find("COM2"), std::string::npos) << messages;
    EXPECT_NE(messages.find("/dev/no-such-tty"), std::string::npos) << messages;
    EXPECT_NE(messages.find("No such file"), std::string::npos) << messages;
    EXPECT_TRUE(Activate(0x00FF));       // the driver is there ...
    EXPECT_FALSE(Activate(1));           // ... but not for this port
    EXPECT_EQ(Call(0x02, 1).ax, 0x0200); // and nothing waits on it
}

TEST_F(Setup, ClosedDescriptorIsReported) {
    std::string messages;
    EXPECT_FALSE(pc::ConfigureFossilDriver("0=fd:987;*=none", &messages));
    EXPECT_NE(messages.find("descriptor 987 is not open"), std::string::npos) << messages;
    EXPECT_FALSE(Activate(0));
}

TEST_F(Setup, ConfigurationMistakeAnswersNoPort) {
    std::string messages;
    EXPECT_FALSE(pc::ConfigureFossilDriver("COM1=stdio,fast", &messages));
    EXPECT_NE(messages.find("fast"), std::string::npos) << messages;
    EXPECT_TRUE(Activate(0x00FF));
    EXPECT_FALSE(Activate(0));
    EXPECT_FALSE(Activate(7));
}

TEST_F(Setup, InstallReadsTheEnvironmentAndReportsOnStandardError) {
    setenv("VEX_FOSSIL", "COM1=/dev/no-such-tty", 1);
    testing::internal::CaptureStderr();
    pc::InstallFossilDriver();
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("VEX_FOSSIL");
    EXPECT_NE(err.find("COM1: cannot open /dev/no-such-tty"), std::string::npos) << err;
    EXPECT_FALSE(Activate(0));
}

TEST_F(Setup, StandardStreamsAreReportedForThePortsThatUseThem) {
    std::string messages;
    ASSERT_TRUE(pc::ConfigureFossilDriver("", &messages)) << messages;
    EXPECT_TRUE(pc::FossilUsesStandardStreams());
    EXPECT_TRUE(pc::FossilPortUsesStandardStreams(200));

    MakeSocketPeer(peer);
    ASSERT_TRUE(pc::ConfigureFossilDriver(peer.config + ";*=none", &messages)) << messages;
    EXPECT_FALSE(pc::FossilUsesStandardStreams());

    ASSERT_TRUE(pc::ConfigureFossilDriver("*=none;COM4=stdio", &messages)) << messages;
    EXPECT_TRUE(pc::FossilUsesStandardStreams());
    EXPECT_TRUE(pc::FossilPortUsesStandardStreams(3));
    EXPECT_FALSE(pc::FossilPortUsesStandardStreams(0));
}

// Runs body in a child process whose standard input and output are fd;
// returns the child's exit code. The child ends with exit(), as the door
// does, so the driver's end-of-program work runs.
template <typename Body> int InChild(int fd, Body body) {
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 0);
        dup2(fd, 1);
        close(fd);
        std::exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Setup, QueuedOutputLeavesWhenTheProgramEnds) {
    MakeSocketPeer(peer);
    int code = InChild(peer.driverFd, [] {
        if (!pc::ConfigureFossilDriver("stdio") || !Activate(0)) return 2;
        if (!pc::FossilUsesStandardStreams()) return 3;
        return WriteBlock("farewell") == 8 ? 0 : 4;
    });
    close(peer.driverFd);
    peer.driverFd = -1;
    bool eof = false;
    EXPECT_EQ(peer.ReadToEnd(&eof), "farewell");
    EXPECT_TRUE(eof);
    EXPECT_EQ(code, 0);
}

TEST_F(Setup, StandardTerminalIsRawWhileActiveAndRestoredAtExit) {
    MakePtyPeer(peer);
    std::string slave = ptsname(peer.fd);
    int term = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(term, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(term, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);

    pid_t pid = fork();
    if (pid == 0) {
        dup2(term, 0);
        dup2(term, 1);
        if (!pc::ConfigureFossilDriver("stdio") || !Activate(0)) std::exit(2);
        WriteBlock("R");
        Flush();
        std::exit(Receive(1) == "g" ? 0 : 3); // the parent's go-ahead
    }
    EXPECT_EQ(peer.Read(1), "R");
    termios during{};
    ASSERT_EQ(tcgetattr(term, &during), 0);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(during.c_oflag & OPOST);
    peer.Send("g");
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    termios after{};
    ASSERT_EQ(tcgetattr(term, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    close(term);
}

// A TCP caller's socket gets its bytes without the Nagle delay: the CR, LF
// and colour that follow a screen would otherwise wait some 40 ms for the
// caller's acknowledgement.
TEST_F(Setup, ATcpCallersSocketSendsWithoutDelay) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    int callerEnd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(callerEnd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    int doorEnd = accept(listener, nullptr, nullptr);
    ASSERT_GE(doorEnd, 0);
    const auto noDelay = [&] {
        int on = 0;
        socklen_t size = sizeof on;
        EXPECT_EQ(getsockopt(doorEnd, IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
        return on != 0;
    };
    EXPECT_FALSE(noDelay()); // the system's default
    std::string messages;
    ASSERT_TRUE(pc::ConfigureFossilDriver("0=fd:" + std::to_string(doorEnd) + ";*=none", &messages))
        << messages;
    ASSERT_TRUE(Activate(0));
    EXPECT_TRUE(noDelay());
    Call(0x05, 0); // deactivate
    close(callerEnd);
    close(doorEnd);
    close(listener);
}

} // namespace
} // namespace fossiltest
