// The real viewer, vexview, on a pseudo-terminal of the test's own, against
// a fake door: a process of the test that listens on a node's socket and
// speaks the share's protocol the way an attacker's program would. Root's
// viewer must not attach where another user could have put the socket, nor
// to a door of another user than the run directory's owner; a door it does
// attach to gets neither the screen nor the terminal by asking, and none of
// its texts reaches the terminal as control codes.
#include "tests/e2e/doorprocess.h"

#include <gtest/gtest.h>

#include "platform/share/shareproto.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vterm.h>

namespace {

using namespace std::chrono;
using pc::share::Frame;

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

int64_t Ms() {
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Framed(Frame type, std::string_view payload = {}) {
    std::string out;
    pc::share::AppendFrame(out, type, payload);
    return out;
}

void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(size_t(n));
    }
}

// A page with text on row 1, the cursor shown under it.
std::string PageWith(std::string_view text) {
    pc::share::Page page;
    for (size_t i = 0; i < pc::share::PageCells; ++i) {
        page.cells[2 * i] = ' ';
        page.cells[2 * i + 1] = 0x07;
    }
    for (size_t i = 0; i < text.size() && i < 80; ++i) page.cells[2 * i] = uint8_t(text[i]);
    page.cursorRow = 1;
    page.cursorShown = true;
    return Framed(Frame::Page, pc::share::EncodePage(page));
}

// What the fake door's script may do besides sending: wait for the test's
// word to go on.
struct DoorIo {
    int go = -1;
    bool WaitForGo() {
        char c;
        return read(go, &c, 1) == 1;
    }
};
// Runs after the Hello of each connection: sock is the viewer's, attach
// its Hello's byte.
using Script = std::function<void(int sock, bool attach, DoorIo& io)>;

// A fake door on socketPath: bound by the test's user, the socket given to
// user `as`, which then listens (the peer's credentials are the listener's)
// and serves every viewer that connects with the script. What it heard goes
// to a log the test reads: "accept", "hello 0/1", "terminal" (a descriptor
// came along), "key <character>" and "frame <type>" for the rest.
class FakeDoor {
  public:
    FakeDoor(const std::string& socketPath, uid_t as, gid_t group, Script script) {
        unlink(socketPath.c_str());
        int logPipe[2], goPipe[2];
        if (pipe2(logPipe, O_CLOEXEC) != 0 || pipe2(goPipe, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(logPipe[0]);
            close(goPipe[1]);
            _exit(Serve(socketPath, as, group, script, logPipe[1], goPipe[0]));
        }
        close(logPipe[1]);
        close(goPipe[0]);
        log_ = logPipe[0];
        go_ = goPipe[1];
        fcntl(log_, F_SETFL, O_NONBLOCK);
    }
    ~FakeDoor() {
        if (go_ >= 0) close(go_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (log_ >= 0) close(log_);
    }
    FakeDoor(const FakeDoor&) = delete;
    FakeDoor& operator=(const FakeDoor&) = delete;

    // The socket is there and listening: the door has said "listening".
    bool WaitListening(int ms = 5000) { return WaitLog("listening\n", ms); }
    bool WaitLog(const std::string& text, int ms) {
        for (const int64_t end = Ms() + ms; Log().find(text) == std::string::npos;) {
            if (Ms() > end) return false;
            pollfd p{log_, POLLIN, 0};
            poll(&p, 1, 50);
        }
        return true;
    }
    void Go() {
        if (write(go_, "g", 1) != 1) ADD_FAILURE() << "the fake door is gone";
    }
    const std::string& Log() {
        char buf[4096];
        for (ssize_t n; (n = read(log_, buf, sizeof buf)) > 0;) log_text_.append(buf, size_t(n));
        return log_text_;
    }

  private:
    static void Say(int log, const std::string& line) {
        if (write(log, line.data(), line.size()) < 0) _exit(3);
    }

    static int Serve(const std::string& path, uid_t as, gid_t group, const Script& script, int log,
                     int go) {
        int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            return 2;
        if (as != geteuid()) {
            if (chown(path.c_str(), as, group) != 0 || setgroups(0, nullptr) != 0 ||
                setgid(group) != 0 || setuid(as) != 0)
                return 2;
        }
        if (listen(listener, 8) != 0) return 2;
        Say(log, "listening\n");
        DoorIo io{go};
        for (;;) {
            int sock = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (sock < 0) return 2;
            Say(log, "accept\n");
            std::string in;
            bool helloDone = false;
            for (;;) {
                pollfd p[2] = {{sock, POLLIN, 0}, {go, POLLIN, 0}};
                if (poll(p, 2, -1) < 0) continue;
                if (p[1].revents & POLLHUP) return 0; // the test is over
                if (!(p[0].revents & (POLLIN | POLLHUP))) continue;
                char buf[4096];
                alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
                iovec iov{buf, sizeof buf};
                msghdr msg{};
                msg.msg_iov = &iov;
                msg.msg_iovlen = 1;
                msg.msg_control = control;
                msg.msg_controllen = sizeof control;
                const ssize_t n = recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
                if (n <= 0) break;
                for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
                    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
                        Say(log, "terminal\n");
                in.append(buf, size_t(n));
                pc::share::Message m;
                while (pc::share::TakeFrame(in, m)) {
                    if (m.type == Frame::Hello && !helloDone) {
                        helloDone = true;
                        const bool attach = !m.payload.empty() && m.payload[0] == 1;
                        Say(log, attach ? "hello 1\n" : "hello 0\n");
                        script(sock, attach, io);
                    } else if (m.type == Frame::Key && !m.payload.empty()) {
                        Say(log, "key " + std::string(1, m.payload[0]) + "\n");
                    } else {
                        Say(log, "frame " + std::string(1, char(m.type)) + "\n");
                    }
                }
            }
            close(sock);
        }
    }

    pid_t pid_ = -1;
    int log_ = -1, go_ = -1;
    std::string log_text_;
};

// vexview on a pseudo-terminal of 80 x 25 whose other side the test holds:
// everything it writes, its exit status and the terminal's modes after it.
class ViewerOnPty {
  public:
    ViewerOnPty(const std::string& runDir, const std::vector<std::string>& args) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        tcgetattr(slave_, &before_);
        const std::string program = doore2e::BuildDoorDir() + "/vexview";
        std::vector<std::string> env = {"VEX_RUN_DIR=" + runDir, "TERM=xterm-256color",
                                        "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, 0);
            dup2(slave_, 1);
            dup2(slave_, 2);
            if (slave_ > 2) close(slave_);
            close(master_);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~ViewerOnPty() {
        if (pid_ > 0 && status_ < -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    ViewerOnPty(const ViewerOnPty&) = delete;
    ViewerOnPty& operator=(const ViewerOnPty&) = delete;

    void Type(std::string_view keys) {
        if (write(master_, keys.data(), keys.size()) != ssize_t(keys.size()))
            ADD_FAILURE() << "cannot type on the viewer's terminal";
    }
    const std::string& Output() {
        char buf[8192];
        for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0;) out_.append(buf, size_t(n));
        return out_;
    }
    bool WaitFor(std::string_view text, int ms = 5000) {
        for (const int64_t end = Ms() + ms; Output().find(text) == std::string::npos;) {
            if (Ms() > end) return false;
            pollfd p{master_, POLLIN, 0};
            poll(&p, 1, 50);
        }
        return true;
    }
    // Lets the viewer work for ms, reading what it writes.
    void Run(int ms) {
        for (const int64_t end = Ms() + ms; Ms() < end;) {
            pollfd p{master_, POLLIN, 0};
            poll(&p, 1, 20);
            Output();
        }
    }
    // The exit code, or -1 when the viewer did not end in ms (it is killed).
    int WaitExit(int ms = 5000) {
        for (const int64_t end = Ms() + ms; status_ < -1;) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                break;
            }
            if (Ms() > end) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                status_ = -1;
                break;
            }
            Run(20);
        }
        Run(50);
        return status_;
    }
    // The modes the terminal had before the viewer ran, and has now.
    const termios& Before() const { return before_; }
    termios Now() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

  private:
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    int status_ = -2;
    termios before_{};
    std::string out_;
};

// The 25 rows of a terminal emulator (libvterm, UTF-8) fed with bytes.
std::vector<std::string> TerminalRows(std::string_view bytes) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, bytes.data(), bytes.size());
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) {
        char text[400];
        size_t n = vterm_screen_get_text(screen, text, sizeof text, VTermRect{r, r + 1, 0, 80});
        std::string row(text, n);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row);
    }
    vterm_free(vt);
    return rows;
}

bool Holds(const std::vector<std::string>& rows, std::string_view text) {
    for (const std::string& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

std::string Printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

// A run directory of the test's, which every user may pass through.
class FakeDoorTest : public ::testing::Test {
  protected:
    std::string root, runDir;
    void SetUp() override {
        char tmpl[] = "/tmp/vexview-fakedoor-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        chmod(root.c_str(), 0755);
        runDir = root + "/run";
        ASSERT_EQ(mkdir(runDir.c_str(), 0700), 0);
    }
    void TearDown() override {
        if (!root.empty()) std::system(("rm -rf '" + root + "'").c_str());
    }
    void RunDirOf(uid_t owner, gid_t group, mode_t mode) {
        ASSERT_EQ(chown(runDir.c_str(), owner, group), 0);
        ASSERT_EQ(chmod(runDir.c_str(), mode), 0);
    }
    std::string Socket(const std::string& node) const { return runDir + "/node" + node + ".sock"; }
};

bool Root() {
    return geteuid() == 0;
}

// A door that answers as the real one does: the screen for an attach, its
// status for a look.
void AnswerLikeADoor(int sock, bool attach, DoorIo&) {
    SendAll(sock, attach ? PageWith("FAKE DOOR SCREEN")
                         : Framed(Frame::Status, pc::share::JoinTexts({"7", "Eve", "60", "x"})));
}

struct Refusal {
    const char* what;
    uid_t dirOwner;
    mode_t dirMode;
    uid_t doorUser;
    bool connects; // the viewer gets as far as the socket (and hangs up at once)
    const char* why;
};

TEST_F(FakeDoorTest, RootsViewerRefusesADoorItCannotTrustAndSendsItNothing) {
    if (!Root()) GTEST_SKIP() << "the fake doors run as another user than the viewer: needs root";
    const Refusal cases[] = {
        {"a directory every user may write, the door nobody's", Nobody, 0777, Nobody, false,
         " may be written by others; not used"},
        {"a directory every user may write, the door root's", 0, 01777, 0, false,
         " may be written by others; not used"},
        {"a directory its group may write", Nobody, 0770, Nobody, false,
         " may be written by others; not used"},
        {"root's directory, the door nobody's", 0, 0700, Nobody, true,
         "Node 7: the socket is not a door of the user the doors run as; not attached."},
        {"nobody's directory, the door root's", Nobody, 0700, 0, true,
         "Node 7: the socket is not a door of the user the doors run as; not attached."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        RunDirOf(c.dirOwner, c.dirOwner ? NoGroup : 0, c.dirMode);
        FakeDoor door(Socket("7"), c.doorUser, c.doorUser ? NoGroup : 0, AnswerLikeADoor);
        ASSERT_TRUE(door.WaitListening());
        {
            ViewerOnPty viewer(runDir, {"7"});
            viewer.Type("secret\r");
            viewer.Run(300);
            viewer.Type("secret\r");
            EXPECT_EQ(viewer.WaitExit(), 1) << Printable(viewer.Output());
            EXPECT_NE(viewer.Output().find(c.why), std::string::npos) << Printable(viewer.Output());
        }
        {
            // The list of nodes: not from such a directory, without such a door.
            ViewerOnPty lister(runDir, {});
            const int status = lister.WaitExit();
            EXPECT_EQ(lister.Output().find("Eve"), std::string::npos) << lister.Output();
            if (c.connects) {
                EXPECT_EQ(status, 0);
                EXPECT_NE(lister.Output().find("No door is running"), std::string::npos)
                    << Printable(lister.Output());
            } else {
                EXPECT_EQ(status, 1);
                EXPECT_NE(lister.Output().find(c.why), std::string::npos)
                    << Printable(lister.Output());
            }
        }
        // Give a connection that was made the time to say what came on it.
        std::this_thread::sleep_for(milliseconds(200));
        const std::string& heard = door.Log();
        EXPECT_EQ(heard.find("hello"), std::string::npos) << heard;
        EXPECT_EQ(heard.find("terminal"), std::string::npos) << heard;
        EXPECT_EQ(heard.find("key"), std::string::npos) << heard;
        if (!c.connects) {
            EXPECT_EQ(heard.find("accept"), std::string::npos) << heard;
        }
    }
}

// Root watching another user's door passes it no terminal, so that door's
// child programs cannot have it: a "child begins" from it (and nothing
// after) leaves the viewer on its screen, its keys still working.
TEST_F(FakeDoorTest, AChildBeginsWithoutTheTerminalKeepsTheScreenAndTheDetachKeys) {
    if (!Root()) GTEST_SKIP() << "the fake door runs as another user than the viewer: needs root";
    RunDirOf(Nobody, NoGroup, 0700);
    const struct {
        const char* name;
        const char* key;
    } keys[] = {{"Ctrl-]", "\x1d"}, {"Ctrl-C", "\x03"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        FakeDoor door(Socket("7"), Nobody, NoGroup, [](int sock, bool attach, DoorIo&) {
            if (attach) SendAll(sock, PageWith("FAKE DOOR SCREEN") + Framed(Frame::ChildBegins));
        });
        ASSERT_TRUE(door.WaitListening());
        ViewerOnPty viewer(runDir, {"7"});
        ASSERT_TRUE(door.WaitLog("hello 1\n", 3000)) << door.Log();
        viewer.Run(500);
        EXPECT_TRUE(viewer.WaitFor("FAKE DOOR SCREEN")) << Printable(viewer.Output());
        viewer.Type("a");
        EXPECT_TRUE(door.WaitLog("key a\n", 3000)) << "the viewer still sends its keys";
        viewer.Type(k.key);
        EXPECT_EQ(viewer.WaitExit(), 0) << Printable(viewer.Output());
        EXPECT_NE(viewer.Output().find("Detached from node 7; the door goes on."),
                  std::string::npos)
            << Printable(viewer.Output());
        const termios before = viewer.Before(), now = viewer.Now();
        EXPECT_EQ(now.c_lflag, before.c_lflag) << "the terminal's modes are back";
        EXPECT_EQ(now.c_iflag, before.c_iflag);
        EXPECT_EQ(now.c_oflag, before.c_oflag);
        const std::string& heard = door.Log();
        EXPECT_EQ(heard.find("terminal"), std::string::npos) << heard;
        EXPECT_EQ(heard.find("frame c"), std::string::npos) << "no ChildReady: " << heard;
    }
}

// Title and clipboard writes (OSC) and a screen clear in every text a door
// sends: the notice on the status rows, the end message printed after the
// screen is given back, the node list. Each byte shows as its CP437 glyph.
TEST_F(FakeDoorTest, ADoorsTextsReachTheTerminalAsGlyphsOnly) {
    const uid_t user = Root() ? Nobody : geteuid();
    const gid_t group = Root() ? NoGroup : getegid();
    RunDirOf(user, group, 0700);
    const std::string title = "\x1b]0;title\x07", clip = "\x1b]52;c;c2VjcmV0\x07",
                      clear = "\x1b[2J";
    const std::string notice1 = "N1" + title + clip, notice2 = "N2" + clear + "end",
                      ending = "code" + title + clip + clear;
    FakeDoor door(Socket("7"), user, group, [&](int sock, bool attach, DoorIo& io) {
        if (!attach) {
            SendAll(sock, Framed(Frame::Status,
                                 pc::share::JoinTexts({"7", "Eve" + title, "6" + clear, clip})));
            return;
        }
        SendAll(sock, PageWith("FAKE DOOR SCREEN") +
                          Framed(Frame::Notice, pc::share::JoinTexts({notice1, notice2})));
        io.WaitForGo();
        SendAll(sock, Framed(Frame::DoorEnds, ending));
    });
    ASSERT_TRUE(door.WaitListening());
    {
        ViewerOnPty viewer(runDir, {"7"});
        std::vector<std::string> rows;
        for (const int64_t end = Ms() + 5000; Ms() < end;) {
            viewer.Run(50);
            rows = TerminalRows(viewer.Output());
            if (Holds(rows, doore2e::Utf8(notice2))) break;
        }
        EXPECT_EQ(rows[23].substr(0, 8), "N1\u2190]0;") << "escape as its glyph";
        EXPECT_EQ(rows[23], doore2e::Utf8(notice1));
        EXPECT_EQ(rows[24], doore2e::Utf8(notice2));
        EXPECT_EQ(rows[0], "FAKE DOOR SCREEN") << "the screen was not cleared";
        door.Go();
        EXPECT_EQ(viewer.WaitExit(), 0) << Printable(viewer.Output());
        const std::string& out = viewer.Output();
        EXPECT_EQ(out.find("\x1b]"), std::string::npos) << "no OSC: " << Printable(out);
        EXPECT_EQ(out.find('\x07'), std::string::npos) << Printable(out);
        EXPECT_EQ(out.find(clear + "end"), std::string::npos) << Printable(out);
        // The last line comes after the curses screen is stopped: nothing in
        // it is vexview's own control codes.
        const size_t last = out.find("The door on node 7 has ended");
        ASSERT_NE(last, std::string::npos) << Printable(out);
        EXPECT_EQ(out.substr(last),
                  "The door on node 7 has ended (" + doore2e::Utf8(ending) + ").\r\n")
            << Printable(out.substr(last));
    }
    ViewerOnPty lister(runDir, {});
    EXPECT_EQ(lister.WaitExit(), 0);
    const std::string& list = lister.Output();
    EXPECT_EQ(list.find('\x1b'), std::string::npos) << Printable(list);
    EXPECT_EQ(list.find('\x07'), std::string::npos) << Printable(list);
    EXPECT_NE(list.find(doore2e::Utf8("Eve" + title)), std::string::npos) << Printable(list);
    EXPECT_NE(list.find(doore2e::Utf8(clip)), std::string::npos) << Printable(list);
}

} // namespace
