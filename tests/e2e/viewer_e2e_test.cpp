// The real door with a caller on a socket pair and the real viewer, vexview,
// in tmux: the viewer shows the door's local screen, its keys are the local
// keyboard's, a shell from it runs in its pane, a second viewer only
// watches, another user is kept out, and the socket goes at every end.
#include "tests/e2e/doorprocess.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime.h"
#include "records/history.h"
#include "records/linerstore.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace doore2e;

constexpr const char* ArtMark = " vexline door suite ";

std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int s = pclose(p);
    if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) rows.push_back(Trimmed(line));
    return rows;
}

// A pane captured with its colours (tmux capture-pane -e): the cells each
// line holds (tmux leaves out the blanks at the end of a line) and their PC
// colours. tmux's colour state runs on from line to line.
struct ColouredPane {
    ScreenRows cells = ScreenRows(25, std::vector<ScreenCell>(80));
    std::vector<int> width = std::vector<int>(25, 0);
};

ColouredPane ParseColours(const std::string& text) {
    // ANSI colour numbers to the PC's (red and blue change places).
    auto pc = [](int ansi) { return uint8_t((ansi & 8) | "\0\4\2\6\1\5\3\7"[ansi & 7]); };
    ColouredPane pane;
    uint8_t fg = 7, bg = 0;
    int row = 0, col = 0;
    for (size_t i = 0; i < text.size() && row < 25;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            pane.width[row] = col;
            ++row, col = 0, ++i;
            continue;
        }
        if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = text.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
            if (end == std::string::npos) break;
            if (text[end] == 'm') {
                std::vector<int> params;
                std::istringstream in(text.substr(i + 2, end - i - 2));
                for (std::string p; std::getline(in, p, ';');)
                    params.push_back(std::atoi(p.c_str()));
                if (params.empty()) params.push_back(0);
                for (size_t k = 0; k < params.size(); ++k) {
                    int p = params[k];
                    if (p == 0)
                        fg = 7, bg = 0;
                    else if (p >= 30 && p <= 37)
                        fg = pc(p - 30);
                    else if (p >= 90 && p <= 97)
                        fg = pc(p - 90 + 8);
                    else if (p == 39)
                        fg = 7;
                    else if (p >= 40 && p <= 47)
                        bg = pc(p - 40);
                    else if (p >= 100 && p <= 107)
                        bg = pc(p - 100 + 8);
                    else if (p == 49)
                        bg = 0;
                    else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
                        (p == 38 ? fg : bg) = pc(params[k + 2] & 15);
                        k += 2;
                    }
                }
            }
            i = end + 1;
            continue;
        }
        // One UTF-8 character, one cell.
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
        for (int k = 1; k < len && i + size_t(k) < text.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
        if (col < 80) pane.cells[row][col] = {cp, fg, bg};
        ++col;
        i += size_t(len);
    }
    return pane;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// One tmux server of the test's own, a window per viewer, in the site's
// environment (its socket in the site's temporary directory).
class Tmux {
  public:
    explicit Tmux(const DoorSite& site)
        : env_(site.ShellEnvironment()), server_("vexview-e2e-" + std::to_string(getpid())) {}
    ~Tmux() { Shell(Cmd() + " kill-server 2>/dev/null"); }
    std::string Cmd() const { return env_ + "tmux -L " + server_; }
    void Start(const std::string& window, const std::string& command) {
        std::string quoted = "'" + command + "; echo VIEWER-EXIT=$?; sleep 60'";
        if (!started_)
            Shell(Cmd() + " new-session -d -s t -n " + window + " -x 80 -y 25 " + quoted);
        else
            Shell(Cmd() + " new-window -d -t t -n " + window + " " + quoted);
        started_ = true;
    }
    std::vector<std::string> Screen(const std::string& window) {
        return Lines(Shell(Cmd() + " capture-pane -p -t t:" + window));
    }
    ColouredPane Colours(const std::string& window) {
        return ParseColours(Shell(Cmd() + " capture-pane -e -p -t t:" + window));
    }
    void Keys(const std::string& window, const std::string& keys) {
        Shell(Cmd() + " send-keys -t t:" + window + " " + keys);
    }
    // Waits until row (1-based; 0 = any row) holds text.
    bool WaitFor(const std::string& window, int row, const std::string& text, int ms = 5000) {
        for (int waited = 0; waited < ms; waited += 50) {
            auto s = Screen(window);
            for (size_t r = 0; r < s.size(); ++r)
                if ((row == 0 || int(r) + 1 == row) && s[r].find(text) != std::string::npos)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

  private:
    std::string env_, server_;
    bool started_ = false;
};

bool HaveTmux() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

class Viewer : public ::testing::Test {
  protected:
    DoorSite site;
    Tmux tmux{site};
    std::string runDir, node;
    DoorRun run;
    std::unique_ptr<Caller> caller;

    void SetUp() override {
        if (!HaveTmux()) GTEST_SKIP() << "tmux is missing";
        runDir = site.RunDir();
        node = site.MakeNode("node1", NodeOptions());
        StartTheDoor();
    }
    virtual std::vector<std::string> NodeOptions() const { return {"--name", "Ann Caller"}; }
    void StartTheDoor() {
        run = StartDoor(site, node, "1", {"COMSPEC=/bin/sh"});
        caller = std::make_unique<Caller>(run.caller);
        ASSERT_TRUE(
            caller->ReadUntilScreen([](const ScreenRows& s) { return MainScreenDrawn(s); }));
        for (int i = 0; i < 100 && !Exists(Socket()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(Exists(Socket()));
    }
    std::string Socket() const { return runDir + "/node1.sock"; }
    // The start of a command the sysop runs: the site's environment.
    std::string Sysop() const { return site.ShellEnvironment(); }
    std::string ViewerCommand() const {
        return Sysop() + "TERM=xterm-256color " + site.DoorDir() + "/vexview 1";
    }
    void Attach(const std::string& window, const std::string& row25 = "[F1..F9] For More") {
        tmux.Start(window, ViewerCommand());
        ASSERT_TRUE(tmux.WaitFor(window, 25, row25));
    }
    // Waits until the viewer's pane shows rows 1 to 23 as the caller's
    // screen does: the viewer has everything the door drew there.
    bool ShowsTheCallersScreen(const std::string& window, int ms = 5000) {
        for (int waited = 0; waited < ms; waited += 50) {
            caller->ReadWhatIsThere();
            const ScreenRows callers = CallerScreen(caller->Received());
            const std::vector<std::string> shown = tmux.Screen(window);
            bool same = shown.size() >= 23;
            for (int r = 1; same && r <= 23; ++r)
                same = shown[r - 1] == Trimmed(RowText(callers, r));
            if (same) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    int TimeInDorinfo() {
        std::ifstream in(node + "/DORINFO1.DEF");
        std::string line;
        for (int i = 0; i < 12; ++i) std::getline(in, line);
        return std::atoi(line.c_str());
    }
};

TEST_F(Viewer, ShowsTheLocalScreenAndItsKeysAreTheLocalKeyboards) {
    Attach("a");
    int before = TimeInDorinfo();
    tmux.Keys("a", "F2");
    ASSERT_TRUE(tmux.WaitFor("a", 24, "Security: 100"));
    EXPECT_TRUE(tmux.WaitFor("a", 25, "Flags:"));
    // PgUp gives five minutes more than the page shows now (one less should
    // a minute of the call pass in between).
    const std::string page = tmux.Screen("a")[23];
    const size_t at = page.find("TimeLeft: ");
    ASSERT_NE(at, std::string::npos) << page;
    const int shownLeft = std::atoi(page.c_str() + at + 10);
    tmux.Keys("a", "PPage");
    ASSERT_TRUE(tmux.WaitFor("a", 24, "TimeLeft: " + std::to_string(shownLeft + 5)) ||
                tmux.WaitFor("a", 24, "TimeLeft: " + std::to_string(shownLeft + 4)))
        << "before " << shownLeft << "; row 24: " << tmux.Screen("a")[23];
    EXPECT_EQ(TimeInDorinfo(), before + 5);
    // The viewer's screen and the door's last one, a few seconds apart (the
    // time left the same: a fresh call keeps its whole first minute).
    ASSERT_TRUE(ShowsTheCallersScreen("a"));
    std::vector<std::string> shown = tmux.Screen("a");
    ColouredPane colours = tmux.Colours("a");

    caller->HangUp();
    EXPECT_EQ(WaitExit(run), pc::ExitCarrierLost);
    EXPECT_FALSE(Exists(Socket())) << "the socket goes with the carrier";
    ASSERT_TRUE(tmux.WaitFor("a", 0, "The door on node 1 has ended (exit code 1)."));
    EXPECT_TRUE(tmux.WaitFor("a", 0, "VIEWER-EXIT=0"));

    ScreenRows local = LocalScreen(run.dump), callers = CallerScreen(caller->Received());
    ASSERT_GE(shown.size(), 25u);
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(shown[r - 1], Trimmed(RowText(local, r))) << "row " << r;
    for (int r = 1; r <= 23; ++r)
        EXPECT_EQ(shown[r - 1], Trimmed(RowText(callers, r))) << "row " << r;
    // The colours: the background of every cell the pane holds, the
    // foreground where something is written.
    int checked = 0;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < colours.width[r] && c < 80; ++c) {
            const ScreenCell &v = colours.cells[r][c], &l = local[r][c];
            EXPECT_EQ(v.bg, l.bg) << "row " << r + 1 << " column " << c + 1;
            if (l.ch != U' ') {
                EXPECT_EQ(v.fg, l.fg) << "row " << r + 1 << " column " << c + 1;
                ++checked;
            }
        }
    EXPECT_GT(checked, 500);
}

// Alt-W from the viewer opens the sysop's picker over the wall's history on
// the shared console: Del takes a line off everywhere at once and the
// history keeps who did it; the caller sees nothing of the picker and gets
// the main screen anew, with the wall filled up.
TEST_F(Viewer, AltWModeratesTheWallsHistoryFromTheViewer) {
    const liner::WallFiles files = liner::WallFilesIn(site.DoorDir());
    std::vector<liner::NewLine> lines;
    for (int k = 1; k <= 20; ++k) {
        liner::NewLine l;
        l.entry.Name = "Writer" + std::to_string(k);
        l.entry.Line = "history line " + std::to_string(k);
        l.entry.Colors = std::string(l.entry.Line.size(), '\x0E');
        l.facts.savedUtc = 1766491200 + k * 60;
        lines.push_back(l);
    }
    ASSERT_TRUE(liner::SaveEntries(files, lines).Saved());
    Attach("a");
    const size_t mark = caller->Mark();
    tmux.Keys("a", "M-w");
    ASSERT_TRUE(tmux.WaitFor("a", 1, "the sysop's picker"));
    EXPECT_TRUE(tmux.WaitFor("a", 3, "history line 20"));
    tmux.Keys("a", "Down");
    tmux.Keys("a", "DC");
    ASSERT_TRUE(tmux.WaitFor("a", 0, "Line 19 removed"));
    EXPECT_TRUE(tmux.WaitFor("a", 0, "removed by Demo Sysop"));
    liner::HistoryFile history;
    ASSERT_TRUE(history.OpenToRead(files.history));
    liner::HistoryEntry e;
    ASSERT_TRUE(history.Read(19, e));
    EXPECT_TRUE(e.record.Flags & liner::HistoryRemoved);
    EXPECT_EQ(e.record.ModeratedBy.str(), "Demo Sysop");
    std::ifstream in(files.store, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), sizeof(liner::LinerStoreRecord));
    liner::LinerStoreRecord wall;
    std::memcpy(static_cast<void*>(&wall), bytes.data(), sizeof wall);
    EXPECT_EQ(wall.Lines[0].str(), "history line 7");
    EXPECT_EQ(wall.Lines[11].str(), "history line 18");
    EXPECT_EQ(wall.Lines[12].str(), "history line 20");
    tmux.Keys("a", "Escape");
    ASSERT_TRUE(caller->ReadUntilScreen(
        [](const ScreenRows& s) {
            return MainScreenDrawn(s, 12) &&
                   RowText(s, 18).find("history line 20") != std::string::npos;
        },
        10000, mark));
    const std::string sent = caller->Received().substr(mark);
    EXPECT_EQ(sent.find("picker"), std::string::npos) << "the caller saw the picker";
    const ScreenRows screen = CallerScreen(caller->Received());
    EXPECT_NE(RowText(screen, 6).find("history line 7"), std::string::npos) << RowText(screen, 6);
    EXPECT_NE(RowText(screen, 17).find("history line 18"), std::string::npos);
    EXPECT_NE(RowText(screen, 18).find("history line 20"), std::string::npos);
    EXPECT_TRUE(tmux.WaitFor("a", 18, "history line 20"));
}

TEST_F(Viewer, AShellFromTheViewerRunsInItsPaneAndTheDoorComesBack) {
    Attach("a");
    size_t mark = caller->Mark();
    tmux.Keys("a", "M-j");
    ASSERT_TRUE(tmux.WaitFor("a", 0, "#") || tmux.WaitFor("a", 0, "$"));
    tmux.Keys("a", "'echo shell-$((6*7))' Enter");
    ASSERT_TRUE(tmux.WaitFor("a", 0, "shell-42"));
    tmux.Keys("a", "exit Enter");
    ASSERT_TRUE(tmux.WaitFor("a", 25, "[F1..F9] For More"));
    EXPECT_TRUE(tmux.WaitFor("a", 20, "Add a line"));
    EXPECT_TRUE(caller->ReadUntilScreen([](const ScreenRows& s) { return MainScreenDrawn(s); },
                                        10000, mark))
        << "the caller's screen is redrawn";
    std::string toCaller = caller->Received().substr(mark);
    EXPECT_EQ(toCaller.find("shell-42"), std::string::npos) << "the shell is the sysop's";
    EXPECT_NE(toCaller.find("SYSOP HAS SHELLED TO DOS"), std::string::npos);
    EXPECT_NE(toCaller.find(ArtMark), std::string::npos) << "the caller's screen is redrawn";
    caller->HangUp();
    WaitExit(run);
}

TEST_F(Viewer, ASecondViewerWatchesReadOnlyUntilItTakesTheKeyboard) {
    Attach("a");
    tmux.Keys("a", "F2");
    ASSERT_TRUE(tmux.WaitFor("a", 24, "Security: 100"));
    Attach("b", "Flags:");
    EXPECT_TRUE(tmux.WaitFor("b", 24, "Security: 100")) << "b sees what a did";
    tmux.Keys("b", "M-j");
    // The notice is the door's answer: it refused b's key, so no shell
    // comes of it on either.
    ASSERT_TRUE(tmux.WaitFor("b", 24, "Read-only"));
    EXPECT_TRUE(tmux.WaitFor("a", 24, "Security: 100")) << "no shell on either";
    tmux.Keys("b", "M-k");
    tmux.Keys("b", "F1");
    EXPECT_TRUE(tmux.WaitFor("a", 24, "Another viewer has taken the keyboard"));
    EXPECT_TRUE(tmux.WaitFor("b", 24, "Name: Ann Caller"));
    EXPECT_TRUE(tmux.WaitFor("a", 24, "Name: Ann Caller", 8000)) << "after the notice";
    tmux.Keys("a", "C-]");
    EXPECT_TRUE(tmux.WaitFor("a", 0, "Detached from node 1; the door goes on."));
    // The door ends from the viewer's Alt-H: code 10, the socket gone.
    tmux.Keys("b", "M-h");
    EXPECT_EQ(WaitExit(run), pc::ExitHungUp);
    EXPECT_FALSE(Exists(Socket()));
    EXPECT_TRUE(tmux.WaitFor("b", 0, "has ended (exit code 10)"));
}

TEST_F(Viewer, AnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the viewer as nobody";
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
    // The viewer where nobody may run it; the site's root is opened so that
    // only the run directory's own mode keeps nobody out.
    chmod(site.Root().c_str(), 0755);
    chmod(site.DoorDir().c_str(), 0755);
    int status = 0;
    const std::string asNobody =
        "cd / && " + Sysop() + "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    std::string out = Shell(asNobody + site.DoorDir() + "/vexview 1 2>&1", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(runDir + " is not this user's private directory"), std::string::npos) << out;
    // Nor does the socket itself let nobody in, viewer or not.
    if (std::system("command -v socat >/dev/null 2>&1") == 0) {
        out = Shell(asNobody + "socat -u UNIX-CONNECT:" + Socket() + " - 2>&1", &status);
        EXPECT_NE(status, 0) << out;
        EXPECT_NE(out.find("Permission denied"), std::string::npos) << out;
    }
    out = Shell(asNobody + site.DoorDir() + "/vexview 2>&1", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_EQ(out.find("Ann Caller"), std::string::npos) << out;
    // The sysop's list shows the node.
    out = Shell(Sysop() + site.DoorDir() + "/vexview", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("Ann Caller"), std::string::npos) << out;
    caller->HangUp();
    WaitExit(run);
}

TEST_F(Viewer, AKilledDoorsSocketIsReplacedAtTheNextStart) {
    kill(run.pid, SIGKILL);
    WaitExit(run);
    EXPECT_TRUE(Exists(Socket())) << "nothing runs at a SIGKILL";
    int status = 0;
    std::string out = Shell(Sysop() + site.DoorDir() + "/vexview", &status);
    EXPECT_EQ(out.find("Ann Caller"), std::string::npos) << "a dead door is not listed: " << out;
    close(run.caller);
    StartTheDoor();
    out = Shell(Sysop() + site.DoorDir() + "/vexview", &status);
    EXPECT_NE(out.find("Ann Caller"), std::string::npos) << out;
    Attach("a");
    caller->HangUp();
    EXPECT_EQ(WaitExit(run), pc::ExitCarrierLost);
    EXPECT_FALSE(Exists(Socket()));
}

// A caller with one minute left: a fresh call keeps it whole, and then the
// door ends, its time up, with a hang-up: its end is code 10, not the 2 of
// the time running out. The test takes a little over that minute.
class ViewerOfALastMinute : public Viewer {
    std::vector<std::string> NodeOptions() const override {
        return {"--name", "Ann Caller", "--time", "1"};
    }
};

TEST_F(ViewerOfALastMinute, TheViewerIsToldTheDoorsFinalExitCode) {
    Attach("a");
    EXPECT_TRUE(caller->ReadUntil("NO MORE TIME LEFT", 70000));
    EXPECT_EQ(WaitExit(run, 15000), pc::ExitHungUp);
    EXPECT_TRUE(tmux.WaitFor("a", 0, "The door on node 1 has ended (exit code 10)."))
        << Shell(tmux.Cmd() + " capture-pane -p -t t:a");
    EXPECT_TRUE(tmux.WaitFor("a", 0, "VIEWER-EXIT=0"));
}

} // namespace
