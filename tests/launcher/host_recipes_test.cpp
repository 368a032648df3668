// Scripted hosts that run the real launcher and door the way the README's
// recipes set them up, on a pseudo-terminal whose master is the caller's
// side, as a host that gives native doors the standard streams does:
// DOOR32.SYS with handle -1 and --stdio; the same without --stdio, refused
// with one line for the caller; DOOR.SYS with the master kept open while
// the host sends SIGHUP at the caller's hang-up.
#include "tests/e2e/doorprocess.h"
#include "tests/launcher/doorsys_sample.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using doore2e::Caller;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Line(const std::string& text, size_t n) {
    size_t at = 0;
    for (size_t i = 1; i < n; ++i) at = text.find('\n', at) + 1;
    std::string line = text.substr(at, text.find('\n', at) - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The host: the launcher with args on a new pseudo-terminal (its
// controlling terminal, its standard input, output and error), in a
// session of its own; the master stays the host's.
struct HostRun {
    pid_t pid = -1;
    int master = -1;
};

HostRun StartOnTerminal(const std::vector<std::string>& args) {
    HostRun run;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    if (openpty(&run.master, &slave, nullptr, nullptr, &size) != 0) return run;
    run.pid = fork();
    if (run.pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        for (int fd = 3; fd < 64; ++fd) close(fd);
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=xterm"};
        std::vector<char*> argv, envp;
        std::string program = VEX_LAUNCH;
        argv.push_back(program.data());
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(slave);
    fcntl(run.master, F_SETFD, FD_CLOEXEC);
    return run;
}

// The launcher's exit code, waiting at most ms; -1 when it is still there.
int WaitExit(pid_t pid, int ms) {
    for (int i = 0; i < ms / 20; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

class HostRecipe : public ::testing::Test {
  protected:
    void SetUp() override {
        node = site.Root() + "/drop/node1";
        fs::create_directories(node);
    }
    void TearDown() override {
        if (run.pid > 0 && WaitExit(run.pid, 0) < 0) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, nullptr, 0);
        }
        if (run.master >= 0) close(run.master);
    }
    // The caller adds a line on the wall and leaves.
    void AddALine(Caller& caller, const std::string& text) {
        ASSERT_TRUE(caller.ReadUntil(" vexline door suite ", 15000)) << caller.Received();
        caller.Send("\r");
        ASSERT_TRUE(caller.ReadUntil("Sign with handle"));
        caller.Send("\x1b[C\r");
        ASSERT_TRUE(caller.ReadUntil("Enter to save line"));
        caller.Send(text + "\r");
        ASSERT_TRUE(caller.ReadUntil("Save the line"));
        caller.Send("\r");
        ASSERT_TRUE(caller.ReadUntil("Annie\xFA", 10000));
    }
    doore2e::DoorSite site;
    std::string node;
    HostRun run;
};

// DOOR32.SYS as a host without a socket writes it: comm type 2, handle -1.
const char* const Door32NoHandle = "2\r\n-1\r\n38400\r\nPty BBS\r\n3\r\nAnn Caller\r\nAnnie\r\n"
                                   "100\r\n45\r\n1\r\n1\r\n";

TEST_F(HostRecipe, Door32WithoutAHandleOnTheStandardStreams) {
    std::ofstream(node + "/DOOR32.SYS", std::ios::binary) << Door32NoHandle;
    run = StartOnTerminal({"--door", site.DoorDir() + "/vexline", "--stdio", node + "/DOOR32.SYS"});
    ASSERT_GT(run.pid, 0);
    Caller caller(run.master);
    AddALine(caller, "over the terminal");
    caller.Send("\x1b");
    EXPECT_EQ(WaitExit(run.pid, 10000), 0) << caller.Received();
    EXPECT_EQ(Line(ReadFile(node + "/DOOR32.SYS"), 9), "45"); // written back, whole minutes
    EXPECT_NE(ReadFile(site.DoorDir() + "/vexline.dat").find("over the terminal"),
              std::string::npos);
}

TEST_F(HostRecipe, Door32WithoutAHandleAndWithoutStdioIsRefusedInOneLine) {
    std::ofstream(node + "/DOOR32.SYS", std::ios::binary) << Door32NoHandle;
    run = StartOnTerminal({"--door", site.DoorDir() + "/vexline", node + "/door32.sys"});
    ASSERT_GT(run.pid, 0);
    Caller caller(run.master);
    EXPECT_EQ(WaitExit(run.pid, 10000), 20);
    caller.ReadUntilIdle(200, 2000);
    // Standard error is the caller's line here: the caller reads the one
    // line, not the reason (which the system log has). (The terminal adds
    // a CR to each line end.)
    std::string seen = caller.Received();
    std::erase(seen, '\r');
    EXPECT_EQ(seen, "\nvexline: the door cannot start now; the sysop has been told why.\n");
    EXPECT_FALSE(fs::exists(node + "/DORINFO1.DEF"));
}

TEST_F(HostRecipe, DoorSysOnATerminalTheHostHangsUpWithSighup) {
    std::string doorSys;
    for (const std::string& l : launchertest::DoorSysSample("COM1:", "Ann Caller"))
        doorSys += l + "\r\n";
    std::ofstream(node + "/DOOR.SYS", std::ios::binary) << doorSys;
    run = StartOnTerminal({"--door", site.DoorDir() + "/vexline", node + "/DOOR.SYS"});
    ASSERT_GT(run.pid, 0);
    Caller caller(run.master);
    ASSERT_TRUE(caller.ReadUntil(" vexline door suite ", 15000)) << caller.Received();
    ASSERT_TRUE(caller.ReadUntil("Add a line"));
    EXPECT_TRUE(fs::exists(node + "/USERDOES.4"));
    // The caller hangs up: the host keeps its master open and sends SIGHUP.
    const auto hungUp = std::chrono::steady_clock::now();
    kill(run.pid, SIGHUP);
    const int code = WaitExit(run.pid, 8000);
    const auto took = std::chrono::steady_clock::now() - hungUp;
    // The door ends, and the launcher with it, in seconds: on carrier loss
    // (1) where the door takes SIGHUP for it, else on the SIGTERM that
    // follows it (255).
    EXPECT_TRUE(code == 1 || code == 255) << code;
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(node + "/USERDOES.4"));
    EXPECT_NE(Line(ReadFile(node + "/DOOR.SYS"), 19), ""); // written back
}

} // namespace
