// A host that runs its doors on a pseudo-terminal, as Linux BBSes with a
// door runner of their own do: the door's standard streams are the
// terminal's other side, the host keeps its own side open after the caller
// has gone and says so with SIGHUP (and stops a door with SIGTERM). The door,
// run by itself or through the launcher, ends within two seconds of the
// signal: after SIGHUP as after a lost carrier (exit code 1), after SIGTERM
// as after Ctrl-Break (255), its activity file removed and the drop files
// whole. A host that closes its side instead hangs the terminal up, which
// is a lost carrier as well.
#include "tests/e2e/doorprocess.h"
#include "tests/launcher/doorsys_sample.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* ArtMark = " vexline door suite ";

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The host's side of one call: the program on a new pseudo-terminal that is
// its controlling terminal and its standard input, output and error.
class PtyHost {
  public:
    PtyHost(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& dir) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const std::string slave = ptsname(master_);
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        ioctl(master_, TIOCSWINSZ, &size);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            int fd = open(slave.c_str(), O_RDWR); // the session's controlling terminal
            if (fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
            for (int i = 0; i < 3; ++i) dup2(fd, i);
            for (int i = 3; i < 64; ++i) close(i);
            std::vector<std::string> a = args, e = env;
            std::vector<char*> argv, envp;
            for (std::string& s : a) argv.push_back(s.data());
            argv.push_back(nullptr);
            for (std::string& s : e) envp.push_back(s.data());
            envp.push_back(nullptr);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~PtyHost() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    PtyHost(const PtyHost&) = delete;
    PtyHost& operator=(const PtyHost&) = delete;

    bool Started() const { return pid_ > 0; }
    // The host lets go of its side: the terminal hangs up.
    void CloseSide() {
        close(master_);
        master_ = -1;
    }
    pid_t Pid() const { return pid_; }
    const std::string& Seen() const { return seen_; }

    bool ReadUntil(const std::string& text, int timeoutMs = 10000) {
        const int64_t until = NowMs() + timeoutMs;
        while (seen_.find(text) == std::string::npos) {
            const int64_t left = until - NowMs();
            if (left <= 0 || !ReadSome(static_cast<int>(left))) return false;
        }
        return true;
    }
    void ReadUntilIdle(int idleMs) {
        while (ReadSome(idleMs)) {
        }
    }
    // The program's exit code (-1 when it had to be killed); the host keeps
    // reading meanwhile, as a host does, and keeps its side open.
    int WaitExit(int timeoutMs) {
        const int64_t until = NowMs() + timeoutMs;
        int status = 0;
        for (;;) {
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) break;
            if (NowMs() > until) return -1;
            ReadSome(5);
        }
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    bool ReadSome(int timeoutMs) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        seen_.append(buf, static_cast<size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string seen_;
};

// What the host runs on the terminal: the door with DORINFO1.DEF, or the
// launcher with DOOR.SYS (the caller on the terminal) or with a DOOR32.SYS
// of a local log-on (the door's own screen on the terminal).
enum class Runs { Door, LauncherDoorSys, LauncherLocal };

struct HostCase {
    const char* name;
    Runs runs;
    int signal; // 0: the host closes its side instead
    int exitCode;
};

void PrintTo(const HostCase& c, std::ostream* os) {
    *os << c.name;
}

class PseudoTerminalHost : public testing::TestWithParam<HostCase> {};

TEST_P(PseudoTerminalHost, TheDoorEndsAtOnceWhenTheHostSignals) {
    const HostCase& c = GetParam();
    doore2e::DoorSite site;
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=xterm-256color",
                                          "RA=" + site.RaDir()};
    std::string nodeDir, userDoes, dropFile, dropBefore;
    std::vector<std::string> args, all = env;
    switch (c.runs) {
    case Runs::Door:
        nodeDir = site.MakeNode("node1");
        userDoes = site.RaDir() + "/USERDOES.1";
        args = {site.DoorDir() + "/vexline", "1"};
        all.push_back("VEX_FOSSIL=COM1=stdio;*=none");
        break;
    case Runs::LauncherDoorSys:
        nodeDir = site.Root() + "/node4";
        fs::create_directories(nodeDir);
        dropFile = nodeDir + "/DOOR.SYS";
        for (const std::string& l : launchertest::DoorSysSample("COM1:", "Pat Pty"))
            dropBefore += l + "\r\n";
        userDoes = nodeDir + "/USERDOES.4";
        break;
    case Runs::LauncherLocal:
        nodeDir = site.Root() + "/node2";
        fs::create_directories(nodeDir);
        dropFile = nodeDir + "/DOOR32.SYS";
        dropBefore = "0\n0\n0\nNight Owl\n1\nPat Pty\n\n255\n600\n1\n2\n";
        userDoes = nodeDir + "/USERDOES.2";
        break;
    }
    if (c.runs != Runs::Door) {
        std::ofstream(dropFile, std::ios::binary) << dropBefore;
        args = {VEX_LAUNCH, "--door", site.DoorDir() + "/vexline", dropFile};
    }
    PtyHost host(args, all, nodeDir);
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(host.ReadUntil(ArtMark)) << host.Seen();
    host.ReadUntilIdle(300);
    ASSERT_TRUE(fs::exists(userDoes));

    const int64_t signalled = NowMs();
    if (c.signal)
        kill(host.Pid(), c.signal);
    else
        host.CloseSide();
    const int code = host.WaitExit(5000);
    const int64_t took = NowMs() - signalled;
    EXPECT_EQ(code, c.exitCode) << host.Seen();
    EXPECT_LT(took, 2000);
    EXPECT_FALSE(fs::exists(userDoes));
    EXPECT_EQ(fs::file_size(nodeDir + "/EXITINFO.BBS"), 2363u);
    if (c.runs != Runs::Door) {
        // Written back as after any end: the same caller, the same lines.
        const std::string after = ReadFile(dropFile);
        EXPECT_NE(after.find("\nPat Pty"), std::string::npos) << after;
        EXPECT_EQ(std::count(after.begin(), after.end(), '\n'),
                  std::count(dropBefore.begin(), dropBefore.end(), '\n'));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PseudoTerminalHost,
    testing::Values(HostCase{"DoorHangUp", Runs::Door, SIGHUP, 1},
                    HostCase{"DoorTerminate", Runs::Door, SIGTERM, 255},
                    HostCase{"LauncherHangUp", Runs::LauncherDoorSys, SIGHUP, 1},
                    HostCase{"LauncherTerminate", Runs::LauncherDoorSys, SIGTERM, 255},
                    HostCase{"LauncherLocalHangUp", Runs::LauncherLocal, SIGHUP, 1},
                    HostCase{"DoorTerminalClosed", Runs::Door, 0, 1}),
    [](const testing::TestParamInfo<HostCase>& info) { return std::string(info.param.name); });

} // namespace
