// The real vexcfg and vexline with and without a terminal: on a
// pseudo-terminal (as the screen shows it, through libvterm), with the
// standard streams not a terminal, with terminal types terminfo does not
// know or that cannot show a screen, and hung up while waiting.
#include "doorprocess.h"
#include "tests/platform/term_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace doore2e;

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A program started on a pseudo-terminal of 80 x 25, or with its standard
// input from /dev/null and its output into a pipe (no terminal at all).
class Program {
  public:
    Program(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const std::string& dir, bool onTerminal) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        int pipeFds[2] = {-1, -1};
        if (onTerminal) {
            pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
        } else {
            if (pipe(pipeFds) != 0) return;
            pid_ = fork();
        }
        if (pid_ == 0) {
            if (!onTerminal) {
                int devnull = open("/dev/null", O_RDONLY);
                dup2(devnull, 0);
                dup2(pipeFds[1], 1);
                dup2(pipeFds[1], 2);
                setsid(); // no controlling terminal either, as under ssh without -t
            }
            if (chdir(dir.c_str()) != 0) _exit(126);
            for (int fd = 3; fd < 64; ++fd) close(fd);
            std::vector<std::string> all = {program};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv, envp;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            std::vector<std::string> e = env;
            for (std::string& v : e) envp.push_back(v.data());
            envp.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        if (!onTerminal) {
            close(pipeFds[1]);
            fd_ = pipeFds[0];
        }
    }
    ~Program() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }

    // Reads what the program wrote until text is on the screen (or in the
    // output) or timeoutMs have passed.
    bool WaitFor(const std::string& text, int timeoutMs = 10000) {
        int64_t until = NowMs() + timeoutMs;
        while (screen_.Text().find(text) == std::string::npos &&
               out_.find(text) == std::string::npos) {
            if (NowMs() > until || !ReadSome(int(until - NowMs()))) return false;
        }
        return true;
    }
    void Type(const std::string& bytes) {
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void Signal(int sig) { kill(pid_, sig); }
    // The exit code, or -1 when the program had not ended after timeoutMs.
    int Exit(int timeoutMs = 5000) {
        int64_t until = NowMs() + timeoutMs;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) != pid_) {
            if (NowMs() > until) return -1;
            ReadSome(20);
        }
        ended_ = true;
        while (ReadSome(50)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& Output() const { return out_; }
    std::string Screen() const { return screen_.Text(); }
    // The screen's rows one after the other, so that a wrapped line reads
    // as one.
    std::string Flat() const {
        std::string s;
        for (int r = 0; r < 25; ++r) s += screen_.Row(r);
        return s;
    }

  private:
    bool ReadSome(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs) <= 0) return false;
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        out_.append(buf, size_t(n));
        screen_.Feed(std::string_view(buf, size_t(n)));
        return true;
    }
    pid_t pid_ = -1;
    int fd_ = -1;
    bool ended_ = false;
    std::string out_;
    termscreen::Screen screen_;
};

std::vector<std::string> Env(const std::string& term, std::vector<std::string> more = {}) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    if (!term.empty()) env.push_back("TERM=" + term);
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Scratch {
  public:
    Scratch() {
        std::string templ = (fs::temp_directory_path() / "vextest-terminal-XXXXXX").string();
        dir_ = mkdtemp(templ.data());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const std::string& Dir() const { return dir_; }
    std::string File(const std::string& name) const { return dir_ + "/" + name; }

  private:
    std::string dir_;
};

// --- vexcfg ----------------------------------------------------------------------

struct CfgStart {
    const char* name;
    bool onTerminal;
    const char* term;       // "" leaves TERM unset
    int exitCode;           // -1: the form comes up (and Esc ends with 0)
    const char* message;    // the message, or the note about the terminal type
    bool noteStays = false; // on a terminal with a screen of its own besides the program's
};

void PrintTo(const CfgStart& c, std::ostream* os) {
    *os << c.name;
}

class VexcfgStart : public testing::TestWithParam<CfgStart> {};

// Without a usable terminal vexcfg ends at once, says why and touches no
// file; an unknown terminal type is replaced and the form comes up.
TEST_P(VexcfgStart, UsesATerminalOrEndsAtOnce) {
    const CfgStart& c = GetParam();
    Scratch dir;
    Program run(VEX_VEXCFG, {}, Env(c.term), dir.Dir(), c.onTerminal);
    if (c.exitCode < 0) {
        ASSERT_TRUE(run.WaitFor("Seventh option")) << run.Output();
        run.Type("\x1b");
        EXPECT_EQ(run.Exit(), 0);
        EXPECT_EQ(ReadBytes(dir.File("vexline.cfg")), std::string(209, '\0'));
        if (*c.message) {
            EXPECT_NE(run.Output().find(c.message), std::string::npos) << run.Output();
        } else {
            EXPECT_EQ(run.Output().find("Local display"), std::string::npos) << run.Output();
        }
        // The note stays on the terminal's own screen, above the closing lines.
        if (c.noteStays) {
            EXPECT_NE(run.Flat().find(c.message), std::string::npos) << run.Screen();
        }
        EXPECT_NE(run.Flat().find("\u25A0 vexcfg 1.0, the configuration editor"), std::string::npos)
            << run.Screen();
        return;
    }
    EXPECT_EQ(run.Exit(), c.exitCode) << run.Output();
    EXPECT_NE(run.Output().find(c.message), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("nothing was changed"), std::string::npos) << run.Output();
    EXPECT_FALSE(fs::exists(dir.File("vexline.cfg"))) << "a file was made";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, VexcfgStart,
    testing::Values(
        CfgStart{"UnknownType", true, "vexline-test-unknown", -1,
                 "Local display: the terminal type vexline-test-unknown is not known here; "
                 "using xterm-256color instead.",
                 true},
        CfgStart{"NoTypeAtAll", true, "", -1,
                 "Local display: TERM is not set; using vt100 instead."},
        CfgStart{"Vt220", true, "vt220", -1, ""},
        CfgStart{"DumbTerminal", true, "dumb", 1,
                 "vexcfg: the terminal type dumb cannot show a full screen."},
        CfgStart{"NoTerminal", false, "xterm-256color", 1,
                 "vexcfg: standard input is not a terminal."}),
    [](const testing::TestParamInfo<CfgStart>& info) { return std::string(info.param.name); });

// A hang-up while vexcfg waits for a key ends it at once as Ctrl-C does
// (exit code 255) and saves nothing: the file stays as it was.
TEST(VexcfgHangUp, DuringTheWaitEndsWithoutSaving) {
    Scratch dir;
    std::string before(209, '\0');
    before[0] = 3;
    before.replace(1, 3, "old");
    { std::ofstream(dir.File("vexline.cfg"), std::ios::binary) << before; }
    Program run(VEX_VEXCFG, {}, Env("xterm-256color"), dir.Dir(), true);
    ASSERT_TRUE(run.WaitFor("Seventh option")) << run.Output();
    run.Type("new"); // typed into "Newline text", not yet taken with Enter
    ASSERT_TRUE(run.WaitFor("oldnew"));
    run.Signal(SIGHUP);
    EXPECT_EQ(run.Exit(3000), 255);
    EXPECT_EQ(ReadBytes(dir.File("vexline.cfg")), before);
    EXPECT_FALSE(fs::exists(dir.File("VEXCFG.$$$")));
}

// --- the door's local screen ---------------------------------------------------------

struct DoorStart {
    const char* name;
    bool onTerminal;
    const char* term;
    int exitCode;        // -1: the screen comes up (and Esc ends the door with 0)
    const char* message; // on the terminal or standard output and error
};

void PrintTo(const DoorStart& c, std::ostream* os) {
    *os << c.name;
}

class LocalLogOn : public testing::TestWithParam<DoorStart> {};

// A local log-on (COM0) is the sysop at the local keyboard: the door shows
// its screen on the terminal it runs in, after replacing an unknown terminal
// type, and ends at once when there is no terminal to show it on.
TEST_P(LocalLogOn, NeedsTheSysopsTerminal) {
    const DoorStart& c = GetParam();
    DoorSite site;
    std::string node = site.MakeNode("node1", {"--port", "COM0"});
    std::vector<std::string> env = site.Environment();
    env.insert(env.end(), {"RA=" + site.RaDir(), "VEX_FOSSIL=none"});
    Program run(site.DoorDir() + "/vexline", {"1"}, Env(c.term, env), node, c.onTerminal);
    if (c.exitCode < 0) {
        ASSERT_TRUE(run.WaitFor("VEX-LINER BY")) << run.Screen();
        EXPECT_NE(run.Output().find(c.message), std::string::npos) << run.Output();
        run.Type("\x1b");
        EXPECT_EQ(run.Exit(), 0) << run.Screen();
        return;
    }
    EXPECT_EQ(run.Exit(), c.exitCode) << run.Output();
    EXPECT_NE(run.Output().find(c.message), std::string::npos) << run.Output();
    EXPECT_FALSE(fs::exists(site.RaDir() + "/USERDOES.1")) << "the activity file was written";
    EXPECT_FALSE(fs::exists(site.DoorDir() + "/vexline.dat")) << "the wall was written";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, LocalLogOn,
    testing::Values(
        DoorStart{"UnknownType", true, "vexline-test-unknown", -1,
                  "Local display: the terminal type vexline-test-unknown is not known here; "
                  "using xterm-256color instead."},
        DoorStart{"DumbTerminal", true, "dumb", 255,
                  "vexline: a local log-on (COM0 in DORINFO1.DEF) needs the sysop's terminal"},
        DoorStart{"NoTerminal", false, "xterm-256color", 255,
                  "vexline: a local log-on (COM0 in DORINFO1.DEF) needs the sysop's terminal"}),
    [](const testing::TestParamInfo<DoorStart>& info) { return std::string(info.param.name); });

} // namespace
