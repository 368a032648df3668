// The console share: the wire format of the screen, the door's side of the
// socket with viewers played by the test in the same process (the door
// serves them whenever it waits, so the test calls the idle wait), and the
// viewer's side in child processes against the door and stand-ins.
#include "platform/pc/bios.h"
#include "platform/pc/idle.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/runtime.h"
#include "platform/share/consoleshare.h"
#include "platform/share/shareproto.h"
#include "platform/share/sharesocket.h"
#include "platform/share/viewerlink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using pc::share::Frame;
using pc::share::Page;

// --- the wire format -------------------------------------------------------------------

Page Sample() {
    Page p;
    for (size_t i = 0; i < sizeof p.cells; ++i) p.cells[i] = uint8_t(i * 7 + 3);
    p.cursorRow = 3;
    p.cursorCol = 9;
    p.cursorShown = true;
    return p;
}

TEST(ShareProto, ChangesCarryTheChangedCellsAndRebuildThePage) {
    struct Case {
        const char* what;
        std::vector<size_t> cells; // cells changed
        bool moveCursor;
        size_t payload; // bytes of the Changes payload; 0 = no frame at all
    };
    const Case cases[] = {
        {"nothing changed", {}, false, 0},
        {"the cursor moved", {}, true, 3},
        {"one cell", {1000}, false, 3 + 3 + 2},
        {"the first and the last cell", {0, 1999}, false, 3 + 2 * (3 + 2)},
        {"two cells one apart: one run", {10, 12}, false, 3 + 3 + 3 * 2},
        {"two cells three apart: two runs", {10, 14}, false, 3 + 2 * (3 + 2)},
        {"a whole row", {}, false, 0}, // filled below
    };
    for (const Case& c : cases) {
        Page before = Sample(), now = before;
        std::vector<size_t> cells = c.cells;
        size_t expect = c.payload;
        if (std::string(c.what) == "a whole row") {
            for (size_t i = 80; i < 160; ++i) cells.push_back(i);
            expect = 3 + 3 + 160;
        }
        for (size_t i : cells) now.cells[2 * i] ^= 0x55, now.cells[2 * i + 1] ^= 0x0F;
        if (c.moveCursor) now.cursorCol = 10;
        std::string payload = pc::share::EncodeChanges(before, now);
        EXPECT_EQ(payload.size(), expect) << c.what;
        Page rebuilt = before;
        if (!payload.empty()) {
            EXPECT_TRUE(pc::share::ApplyChanges(rebuilt, payload)) << c.what;
        }
        EXPECT_TRUE(rebuilt == now) << c.what;
    }
}

TEST(ShareProto, EveryCellChangedGoesInRunsOfAtMost255) {
    Page before, now = Sample();
    std::string payload = pc::share::EncodeChanges(before, now);
    Page rebuilt;
    ASSERT_TRUE(pc::share::ApplyChanges(rebuilt, payload));
    EXPECT_TRUE(rebuilt == now);
    EXPECT_LT(payload.size(), 3 + 4000 + 8 * 3 + 3);
}

TEST(ShareProto, MalformedPayloadsAreRefused) {
    const std::string cursor = std::string("\x02\x05\x01", 3);
    struct Case {
        const char* what;
        std::string payload;
    };
    const Case cases[] = {
        {"no cursor", "\x02"},
        {"cursor off the page", std::string("\x19\x00\x01", 3)},
        {"cursor flag other than 0 or 1", std::string("\x02\x05\x07", 3)},
        {"run header cut short", cursor + std::string("\x05\x00", 2)},
        {"run of no cells", cursor + std::string("\x05\x00\x00", 3)},
        {"run beyond the last cell", cursor + std::string("\xCF\x07\x02", 3) + "abcd"},
        {"cells missing", cursor + std::string("\x05\x00\x02", 3) + "abc"},
    };
    for (const Case& c : cases) {
        Page p;
        EXPECT_FALSE(pc::share::ApplyChanges(p, c.payload)) << c.what;
    }
    Page p;
    EXPECT_FALSE(pc::share::ApplyPage(p, cursor + std::string(3999, 'x')));
    EXPECT_TRUE(pc::share::ApplyPage(p, cursor + std::string(4000, 'x')));
}

TEST(ShareProto, FramesAreTakenWholeFromAStream) {
    std::string stream;
    pc::share::AppendFrame(stream, Frame::Key, std::string("\x3C\x00", 2));
    pc::share::AppendFrame(stream, Frame::Notice, pc::share::JoinTexts({"top", "bottom"}));
    std::string partial = stream.substr(0, 4);
    pc::share::Message m;
    EXPECT_FALSE(pc::share::TakeFrame(partial, m));
    EXPECT_EQ(partial.size(), 4u);
    ASSERT_TRUE(pc::share::TakeFrame(stream, m));
    EXPECT_EQ(m.type, Frame::Key);
    EXPECT_EQ(m.payload, std::string("\x3C\x00", 2));
    ASSERT_TRUE(pc::share::TakeFrame(stream, m));
    EXPECT_EQ(pc::share::TextAt(m.payload, 0), "top");
    EXPECT_EQ(pc::share::TextAt(m.payload, 1), "bottom");
    EXPECT_EQ(pc::share::TextAt(m.payload, 2), "");
    EXPECT_TRUE(stream.empty());
}

TEST(ShareSocket, NodeNamesAndTheirOrder) {
    for (const char* bad : {"", "../1", "a/b", "1 2", "x.sock", "12345678901234567"})
        EXPECT_FALSE(pc::ShareNodeNameValid(bad)) << bad;
    for (const char* good : {"1", "12", "node_A-2"}) EXPECT_TRUE(pc::ShareNodeNameValid(good));
}

// --- the door's side --------------------------------------------------------------------

pc::ShareStatus TestStatus() {
    return {"Demo Caller", 42, "Testing"};
}

class ShareTest : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vextest-share-XXXXXX");
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl + "/run";
        pc::InstallPcServices();
        std::memset(&pc::PcMem[pc::Linear(pc::ColorSeg, 0)], 0, 4000);
    }
    void TearDown() override {
        pc::StopConsoleShare();
        std::system(("rm -rf " + dir.substr(0, dir.size() - 4)).c_str());
    }
    void Start(const pc::ShareSettings& extra = {}) {
        pc::ShareSettings s = extra;
        s.dir = dir;
        std::string why;
        ASSERT_TRUE(pc::StartConsoleShare("7", TestStatus, s, &why)) << why;
    }
    std::string Path() const { return dir + "/node7.sock"; }
};

// A viewer played by the test.
struct TestViewer {
    int fd = -1;
    std::string in;
    explicit TestViewer(const std::string& path, int terminal = -1, char mode = 1) {
        fd = pc::ConnectShare(path);
        if (fd >= 0) Send(Frame::Hello, std::string(1, mode), terminal);
    }
    ~TestViewer() {
        if (fd >= 0) close(fd);
    }
    void Send(Frame f, std::string payload = {}, int pass = -1) {
        std::string out;
        pc::share::AppendFrame(out, f, payload);
        pc::SendShare(fd, out, pass);
    }
    void Key(uint16_t k) { Send(Frame::Key, std::string{char(k & 0xFF), char(k >> 8)}); }
    // Lets the door serve, then takes everything that has arrived.
    std::vector<pc::share::Message> Take() {
        for (int i = 0; i < 5; ++i) pc::Idle(0);
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) break;
            int passed = -1;
            if (pc::ReceiveShare(fd, in, 65536, passed) <= 0) {
                closed = true;
                break;
            }
        }
        std::vector<pc::share::Message> out;
        pc::share::Message m;
        while (pc::share::TakeFrame(in, m)) out.push_back(m);
        return out;
    }
    bool closed = false;
};

void PutCell(int row, int col, char ch, uint8_t attr) {
    pc::Mem(pc::ColorSeg, uint16_t((row * 80 + col) * 2)) = uint8_t(ch);
    pc::Mem(pc::ColorSeg, uint16_t((row * 80 + col) * 2 + 1)) = attr;
}

TEST_F(ShareTest, AViewerGetsTheWholePageThenOnlyChangesAndNothingWhenIdle) {
    PutCell(0, 0, 'A', 0x1F);
    Start();
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    TestViewer v(Path());
    auto first = v.Take();
    ASSERT_GE(first.size(), 1u);
    ASSERT_EQ(first[0].type, Frame::Page);
    Page page;
    ASSERT_TRUE(pc::share::ApplyPage(page, first[0].payload));
    EXPECT_EQ(page.cells[0], 'A');
    EXPECT_EQ(page.cells[1], 0x1F);
    EXPECT_EQ(pc::ViewersAttached(), 1);

    EXPECT_TRUE(v.Take().empty()) << "an unchanged screen costs nothing";

    PutCell(12, 40, 'Z', 0x4E);
    auto change = v.Take();
    ASSERT_EQ(change.size(), 1u);
    EXPECT_EQ(change[0].type, Frame::Changes);
    EXPECT_EQ(pc::share::HeaderBytes + change[0].payload.size(), 11u);
    ASSERT_TRUE(pc::share::ApplyChanges(page, change[0].payload));
    EXPECT_EQ(page.cells[(12 * 80 + 40) * 2], 'Z');
}

TEST_F(ShareTest, KeysGoIntoTheBiosBufferFromTheViewerWithTheKeyboardOnly) {
    Start();
    TestViewer a(Path()), b(Path());
    a.Take();
    b.Take();
    a.Key(0x3C00); // F2: the first to ask has the keyboard
    auto fromA = a.Take();
    ASSERT_FALSE(fromA.empty());
    EXPECT_EQ(fromA.back().type, Frame::Keyboard);
    EXPECT_EQ(fromA.back().payload, std::string(1, '\1'));
    EXPECT_EQ(pc::PopBiosKey(), 0x3C00);

    b.Key(0x2400); // Alt-J from the read-only viewer
    auto fromB = b.Take();
    ASSERT_FALSE(fromB.empty());
    EXPECT_EQ(fromB.back().type, Frame::Notice);
    EXPECT_NE(pc::share::TextAt(fromB.back().payload, 0).find("Read-only"), std::string::npos);
    EXPECT_FALSE(pc::BiosKeyWaiting());

    b.Send(Frame::Take);
    b.Key(0x3D00);
    auto taken = b.Take();
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken[0].type, Frame::Keyboard);
    EXPECT_EQ(taken[0].payload, std::string(1, '\1'));
    auto lost = a.Take();
    ASSERT_FALSE(lost.empty());
    EXPECT_EQ(lost.back().payload, std::string(1, '\0'));
    EXPECT_EQ(pc::PopBiosKey(), 0x3D00);
}

TEST_F(ShareTest, CtrlCFromTheViewerIsCtrlBreak) {
    Start();
    TestViewer v(Path());
    v.Take();
    v.Key(0x2E03);
    int code = pc::RunAsProgram([] {
        for (int i = 0; i < 5; ++i) pc::Idle(0);
    });
    EXPECT_EQ(code, pc::ExitBreak);
    EXPECT_FALSE(pc::BiosKeyWaiting());
}

TEST_F(ShareTest, TheListAsksForTheStatusAndIsAnsweredOnce) {
    Start();
    TestViewer q(Path(), -1, 0);
    auto got = q.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, Frame::Status);
    EXPECT_EQ(pc::share::TextAt(got[0].payload, 0), "7");
    EXPECT_EQ(pc::share::TextAt(got[0].payload, 1), "Demo Caller");
    EXPECT_EQ(pc::share::TextAt(got[0].payload, 2), "42");
    EXPECT_EQ(pc::share::TextAt(got[0].payload, 3), "Testing");
    EXPECT_TRUE(q.closed);
    EXPECT_EQ(pc::ViewersAttached(), 0);
}

TEST_F(ShareTest, AStaleSocketIsReplacedALiveOneIsNot) {
    // Another door's socket on the node: listening (running), then closed
    // with its file left behind (killed).
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    int other = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, Path().c_str());
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(other, 1), 0);
    std::string why;
    EXPECT_FALSE(pc::StartConsoleShare("7", TestStatus, {dir}, &why));
    EXPECT_NE(why.find("another door"), std::string::npos) << why;
    close(other);
    Start();
    TestViewer v(Path());
    auto got = v.Take();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].type, Frame::Page);
}

TEST_F(ShareTest, TheEndTellsTheViewersAndRemovesTheSocket) {
    Start();
    TestViewer v(Path());
    v.Take();
    PutCell(5, 5, 'Q', 7);
    pc::StopConsoleShare("exit code 10");
    auto got = v.Take();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2].type, Frame::Changes) << "the last screen first";
    EXPECT_EQ(got.back().type, Frame::DoorEnds);
    EXPECT_EQ(got.back().payload, "exit code 10");
    EXPECT_TRUE(v.closed);
    EXPECT_NE(access(Path().c_str(), F_OK), 0);
}

// The exit procedures that run after the share's (the door's exit report,
// a hang-up) may change the exit code: the viewers are told the final one.
pc::ExitProcType olderExit = nullptr;
void HangUpExit() {
    pc::ExitProc = olderExit;
    pc::ExitCode = 10;
}
std::string shareDir;

TEST_F(ShareTest, TheViewersAreToldTheDoorsFinalExitCode) {
    shareDir = dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t door = fork();
    ASSERT_GE(door, 0);
    if (door == 0) {
        close(fds[0]);
        // Serves a viewer until its key, then ends as the time-up does:
        // code 2, which the hang-up of the exit chain makes 10.
        (void)!write(fds[1], "s", 1);
        _exit(pc::RunAsProgram([] {
            olderExit = pc::ExitProc;
            pc::ExitProc = HangUpExit;
            pc::ShareSettings s;
            s.dir = shareDir;
            std::string why;
            if (!pc::StartConsoleShare("7", TestStatus, s, &why)) pc::Halt(99);
            for (int i = 0; i < 300 && !pc::BiosKeyWaiting(); ++i) pc::Idle(10);
            pc::Halt(2);
        }));
    }
    close(fds[1]);
    char c = 0;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    close(fds[0]);
    std::unique_ptr<TestViewer> v;
    for (int i = 0; i < 200 && (!v || v->fd < 0); ++i) {
        v = std::make_unique<TestViewer>(Path());
        if (v->fd < 0) usleep(10000);
    }
    ASSERT_GE(v->fd, 0);
    v->Key(0x2000); // any key: the door ends
    std::string ends;
    for (int i = 0; i < 100 && ends.empty(); ++i)
        for (const auto& m : v->Take())
            if (m.type == Frame::DoorEnds) ends = m.payload;
    int status = 0;
    ASSERT_EQ(waitpid(door, &status, 0), door);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);
    EXPECT_EQ(ends, "exit code 10");
}

// Root watches any user's doors, but only in a run directory that nobody
// but its owner may change.
TEST_F(ShareTest, RootTrustsOnlyARunDirectoryThatOnlyItsOwnerMayChange) {
    if (geteuid() != 0) GTEST_SKIP() << "root's rule";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const struct {
        mode_t mode;
        bool trusted;
    } cases[] = {{0700, true},  {0750, true},  {0755, true},
                 {0770, false}, {0777, false}, {0757, false}};
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
        ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
        std::string why;
        uid_t owner = 0;
        EXPECT_EQ(pc::ShareRunDirTrusted(dir, why, &owner), c.trusted) << std::oct << c.mode;
        if (c.trusted) {
            EXPECT_EQ(owner, 65534u);
        }
    }
}

// Without VEX_RUN_DIR (and without the package's /run/vexline) the run
// directory stands beside the program, where other local users cannot make
// it first; never in /tmp.
TEST_F(ShareTest, TheDefaultRunDirectoryIsBesideTheProgram) {
    const char* saved = std::getenv("VEX_RUN_DIR");
    const std::string keep = saved ? saved : "";
    unsetenv("VEX_RUN_DIR");
    const std::string d = pc::ShareRunDir();
    if (saved) setenv("VEX_RUN_DIR", keep.c_str(), 1);
    if (access(pc::PackageRunDir, F_OK) == 0) {
        EXPECT_EQ(d, pc::PackageRunDir);
        return;
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    EXPECT_EQ(d, self.substr(0, self.rfind('/')) + "/run");
}

TEST_F(ShareTest, ARunDirectoryOthersMayEnterIsMadePrivateAnotherUsersIsRefused) {
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    Start();
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    pc::StopConsoleShare();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the directory away";
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    std::string why;
    EXPECT_FALSE(pc::StartConsoleShare("7", TestStatus, {dir}, &why));
    EXPECT_NE(why.find("another user"), std::string::npos) << why;
}

TEST_F(ShareTest, ChildProgramsTakeTheTerminalOfTheViewerWhoseKeyItWas) {
    Start();
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    TestViewer v(Path(), slave);
    v.Take();
    v.Key(0x2400); // Alt-J
    v.Take();
    EXPECT_EQ(pc::PopBiosKey(), 0x2400);
    v.Send(Frame::ChildReady); // answered before it is asked: the door waits for it
    int fd = pc::ViewerTerminalForChild();
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(isatty(fd));
    pc::ChildOnViewerEnded();
    auto got = v.Take();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].type, Frame::ChildBegins);
    EXPECT_EQ(got[1].type, Frame::ChildEnds);

    pc::PushBiosKey(0x2400); // the local keyboard's Alt-J: the sysop's own terminal
    pc::PopBiosKey();
    EXPECT_EQ(pc::ViewerTerminalForChild(), -1);
    close(master);
    close(slave);
}

TEST_F(ShareTest, AnotherUserIsRefusedBeforeAByteAndTheRefusalIsLogged) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    Start();
    // The directory and socket opened up, as a careless sysop might: the
    // credentials check still keeps the other user out.
    ASSERT_EQ(chmod(dir.substr(0, dir.size() - 4).c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(Path().c_str(), 0666), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        int fd = pc::ConnectShare(Path());
        if (fd < 0) _exit(3);
        std::string hello;
        pc::share::AppendFrame(hello, Frame::Hello, std::string(1, '\1'));
        pc::SendShare(fd, hello);
        char buf[16];
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 3000);
        ssize_t n = read(fd, buf, sizeof buf);
        // Closed without a byte: the end of the stream, or a reset because
        // the door closed it with the Hello unread.
        _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 4);
    }
    close(report[1]);
    int status = 0;
    for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i) pc::Idle(10);
    close(report[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream log(dir + "/refused.log");
    std::string line;
    std::getline(log, line);
    EXPECT_NE(line.find("node 7: viewer refused: uid 65534"), std::string::npos) << line;
    EXPECT_EQ(pc::ViewersAttached(), 0);
}

// --- the viewer's side -------------------------------------------------------------------
//
// The viewer (viewerlink.h) runs in a child process, as a viewer program
// does, while this process serves the door or a stand-in of the test's own.

constexpr uid_t Nobody = 65534;

// A door of the test's own at path: a socket listening as user owner,
// served by Serve. It remembers whether the Hello brought a terminal along,
// and answers with a Page that carries a descriptor when asked.
struct StandInDoor {
    int listenFd = -1, conn = -1;
    bool answers = false;
    bool sawHello = false, helloHadTerminal = false;
    std::string in;

    StandInDoor(const std::string& path, uid_t owner, bool answer) : answers(answer) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        EXPECT_EQ(bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(chmod(path.c_str(), 0777), 0);
        // The peer's credentials are those in effect at listen().
        EXPECT_EQ(seteuid(owner), 0);
        EXPECT_EQ(listen(listenFd, 4), 0);
        EXPECT_EQ(seteuid(0), 0);
    }
    ~StandInDoor() {
        if (conn >= 0) close(conn);
        close(listenFd);
    }
    void Serve() {
        if (conn < 0) conn = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0 || sawHello) return;
        pollfd p{conn, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        int passed = -1;
        if (pc::ReceiveShare(conn, in, 4096, passed) <= 0) return;
        sawHello = true;
        helloHadTerminal = passed >= 0 && isatty(passed);
        if (passed >= 0) close(passed);
        if (!answers) return;
        std::string page;
        pc::share::AppendFrame(page, Frame::Page, pc::share::EncodePage(Page{}));
        int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        pc::SendShare(conn, page, devNull);
        close(devNull);
    }
};

size_t OpenDescriptors() {
    std::error_code ec;
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd", ec), {}));
}

// What the viewer saw: how the link opened, then each frame (its type, and
// the node of a Status) up to a Page, a close or a wait of half a second.
std::string ViewerSees(const std::string& path, bool attach, uid_t owner) {
    pc::ViewerLink link;
    switch (link.Open(path, attach, owner)) {
    case pc::ViewerOpen::Open: break;
    case pc::ViewerOpen::NoDoor: return "no door";
    case pc::ViewerOpen::Denied: return "denied";
    case pc::ViewerOpen::NotOurs: return "not ours";
    case pc::ViewerOpen::NoAnswer: return "no answer";
    }
    std::string seen = "open";
    const size_t descriptors = OpenDescriptors();
    pc::share::Message m;
    for (;;) {
        switch (link.Next(500, m)) {
        case pc::ViewerWait::Timeout: return seen + " timeout";
        case pc::ViewerWait::Closed: return seen + " closed";
        case pc::ViewerWait::Frame: break;
        }
        seen += std::string(" ") + char(m.type);
        if (m.type == Frame::Status) seen += pc::share::TextAt(m.payload, 0);
        if (OpenDescriptors() != descriptors) seen += " (a descriptor kept)";
        if (m.type == Frame::Page) return seen;
    }
}

struct ViewerCase {
    const char* what;
    const char* node;
    bool attach;
    uid_t viewer;    // the viewer's user
    bool onTerminal; // the viewer's standard input is a terminal
    int standIn;     // 0: the real door; else a stand-in listening as user standIn - 1
    bool standInAnswers;
    const char* seen;
    bool terminalPassed;  // the stand-in got the viewer's terminal with the Hello
    int runDirOwner = -1; // the run directory's owner; -1: the door's user
};

// A stranger who connects again and again fills neither refused.log nor
// the system log: a few lines a minute, the rest counted.
TEST_F(ShareTest, RefusalsAreLoggedAFewAMinute) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    Start();
    ASSERT_EQ(chmod(dir.substr(0, dir.size() - 4).c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(Path().c_str(), 0666), 0);
    constexpr int Tries = 200;
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        for (int k = 0; k < Tries; ++k) {
            int fd = pc::ConnectShare(Path());
            if (fd < 0) _exit(3);
            char b;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 3000);
            (void)!read(fd, &b, 1);
            close(fd);
        }
        _exit(0);
    }
    int status = 0;
    for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i) pc::Idle(10);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream log(dir + "/refused.log");
    int lines = 0;
    for (std::string line; std::getline(log, line);) ++lines;
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 20) << "at most ten a minute (the test may cross one minute's end)";
}

TEST_F(ShareTest, TheViewersSideOfTheHandshake) {
    if (geteuid() != 0) GTEST_SKIP() << "plays viewers and doors of other users";
    const ViewerCase cases[] = {
        {"the list's question", "7", false, 0, false, 0, false, "open I7 closed", false},
        {"attaching", "7", true, 0, false, 0, false, "open P", false},
        {"no door on the node", "9", true, 0, false, 0, false, "no door", false},
        {"another user, kept out by the door's socket", "7", true, Nobody, false, 0, false,
         "denied", false},
        {"a socket of another user is no door of this one", "8", true, Nobody, false, 1, false,
         "not ours", false},
        {"a door that never answers", "8", true, 0, false, 1, false, "open timeout", false},
        {"a descriptor from the door is not kept", "8", true, 0, false, 1, true, "open P", false},
        {"the terminal goes to a door of this user", "8", true, 0, true, 1, false, "open timeout",
         true},
        {"but not with the list's question", "8", false, 0, true, 1, false, "open timeout", false},
        {"root watches another user's door without its terminal", "8", true, 0, true, Nobody + 1,
         false, "open timeout", false},
        {"root talks to no door but the run directory owner's", "8", true, 0, true, 1, false,
         "not ours", false, int(Nobody)},
    };
    // Then with the run directory as the door keeps it, private.
    const ViewerCase closedIn[] = {
        {"another user, kept out by the run directory", "7", true, Nobody, false, 0, false,
         "denied", false},
    };
    Start();
    // The directories open to everybody (dirsOpen), so that the other
    // users' doors and viewers can be reached; the door's own socket stays
    // 0600.
    auto run = [&](const ViewerCase& c, bool dirsOpen) {
        SCOPED_TRACE(c.what);
        for (const std::string& d : {dir.substr(0, dir.size() - 4), dir})
            ASSERT_EQ(chmod(d.c_str(), dirsOpen ? 0777 : 0700), 0);
        const std::string path = dir + "/node" + c.node + ".sock";
        std::unique_ptr<StandInDoor> standIn;
        if (c.standIn)
            standIn = std::make_unique<StandInDoor>(path, uid_t(c.standIn - 1), c.standInAnswers);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(report[0]);
            if (c.onTerminal) {
                int master = -1, slave = -1;
                if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 ||
                    dup2(slave, STDIN_FILENO) < 0)
                    _exit(2);
            }
            if (c.viewer && (setgid(c.viewer) != 0 || setuid(c.viewer) != 0)) _exit(3);
            const uid_t doorUser = c.standIn ? uid_t(c.standIn - 1) : 0;
            const uid_t owner = c.runDirOwner >= 0 ? uid_t(c.runDirOwner)
                                : c.viewer == 0    ? doorUser
                                                   : c.viewer;
            const std::string seen = ViewerSees(path, c.attach, owner);
            _exit(write(report[1], seen.data(), seen.size()) == ssize_t(seen.size()) ? 0 : 4);
        }
        close(report[1]);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 500 && !ended; ++i) {
            pc::Idle(10);
            if (standIn) standIn->Serve();
            ended = waitpid(pid, &status, WNOHANG) == pid;
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        char seen[200] = {};
        ssize_t n = read(report[0], seen, sizeof seen - 1);
        close(report[0]);
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(std::string(seen, size_t(std::max<ssize_t>(n, 0))), c.seen);
        if (standIn) {
            EXPECT_EQ(standIn->helloHadTerminal, c.terminalPassed);
            unlink(path.c_str());
        }
    };
    for (const ViewerCase& c : cases) run(c, true);
    for (const ViewerCase& c : closedIn) run(c, false);
}

} // namespace
