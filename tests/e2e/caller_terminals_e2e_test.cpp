// Callers on the terminals they have, with the real vexline program: what
// reaches the caller before a sysop's child program takes over, the bright
// colours on a UTF-8 link as a terminal of today draws them, and a caller
// without ANSI.
#include "tests/e2e/doorprocess.h"

#include "platform/pc/cp437.h"
#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace doore2e;
namespace fs = std::filesystem;

constexpr const char* ArtMark = " vexline door suite ";

void WriteScript(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    chmod(path.c_str(), 0755);
}

bool WaitForFile(const std::string& path, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The foreground colour index (0-15) of every cell of a terminal of today
// fed with the UTF-8 bytes: bold is a heavier font there, not a brighter
// colour (libvterm's default, xterm with boldColors off).
std::vector<std::vector<int>> ForegroundsOfToday(std::string_view utf8) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, utf8.data(), utf8.size());
    std::vector<std::vector<int>> rows(25, std::vector<int>(80, -1));
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
            if (VTERM_COLOR_IS_INDEXED(&cell.fg)) rows[r][c] = cell.fg.indexed.idx;
        }
    vterm_free(vt);
    return rows;
}

// The main screen's dark grey (the art's tagline on row 4 and the menu's
// hint on row 22) and white (the highlighted item): on a CP437 link a
// terminal that does not brighten bold draws them black on black and light
// grey; on a UTF-8 link they are dark grey and white.
TEST(CallerTerminals, DarkGreyShowsOnAUtf8TerminalThatDrawsBoldWithoutBrightening) {
    const struct {
        const char* options;
        int grey, white; // the colour indexes the terminal draws
    } links[] = {{"", 0, 7}, {",utf8", 8, 15}, {",telnet,utf8", 8, 15}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.options);
        DoorSite site;
        std::string node = site.MakeNode("node1");
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        DoorRun run = StartDoorOnLink(site, node, sv[1], sv[0], link.options);
        Caller caller(run.caller, link.grey != 0);
        ASSERT_TRUE(caller.ReadUntilScreen([](const ScreenRows& s) { return MainScreenDrawn(s); }));
        std::string bytes = caller.Received();
        if (!link.grey) bytes = pc::Cp437ToUtf8Stream(bytes);
        const std::string iac = "\xff";
        for (size_t at = bytes.find(iac); at != std::string::npos; at = bytes.find(iac))
            bytes.erase(at, 3); // the telnet offer
        const auto fg = ForegroundsOfToday(bytes);
        EXPECT_EQ(fg[3][2], link.grey) << "the tagline";
        EXPECT_EQ(fg[21][12], link.grey) << "the menu hint";
        EXPECT_EQ(fg[19][12], link.white) << "the highlighted item";
        caller.HangUp();
        EXPECT_EQ(WaitExit(run), pc::ExitCarrierLost);
    }
}

// A caller without ANSI on a telnet client of today: lines, no escape
// sequence, the line saved; the CP437 of the notices as UTF-8.
TEST(CallerTerminals, APlainCallerOnTelnetReadsLinesAndAddsOne) {
    DoorSite site;
    std::string node = site.MakeNode("node1", {"--ansi", "0", "--name", "Tele Type"});
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    DoorRun run = StartDoorOnLink(site, node, sv[1], sv[0], ",telnet,utf8");
    Caller caller(run.caller);
    const std::string menu = "[A]dd a line  [H]elp  [Q]uit  [W]all history: ";
    ASSERT_TRUE(caller.ReadUntil(menu));
    caller.Send("a");
    ASSERT_TRUE(caller.ReadUntil("Sign with [H]andle: "));
    caller.Send("n");
    ASSERT_TRUE(caller.ReadUntil("Esc leaves):\r\n"));
    caller.Send("from a teletypo\x7f"
                "e\r"); // DEL is Backspace
    ASSERT_TRUE(caller.ReadUntil("[A]bort: "));
    const size_t saving = caller.Mark();
    caller.Send("s");
    ASSERT_TRUE(caller.ReadUntil("Tele Type         from a teletype\r\n"));
    // The rest of the next main screen, its menu last.
    ASSERT_TRUE(caller.ReadUntilAfter(saving, menu));
    EXPECT_EQ(caller.Received().substr(caller.Received().size() - menu.size()), menu);
    caller.Send("q");
    EXPECT_TRUE(caller.ReadToEnd());
    EXPECT_EQ(WaitExit(run), pc::ExitNormal);
    const std::string& got = caller.Received();
    const size_t first = got.find("\f"); // after the telnet offer: the first screen
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(got.find('\x1b', first), std::string::npos) << "an escape sequence";
    EXPECT_NE(got.find("\u25a0 vexline: VEX-LINER, vexcfg and vexad - thanks for calling"),
              std::string::npos);
}

// The sysop's shell (Alt-J) takes the sysop's terminal while the caller
// waits: the notice the caller got is whole, line end and colour after it
// included, while the shell still runs.
TEST(CallerTerminals, TheCallersNoticeHasLeftBeforeTheSysopsShellStarts) {
    DoorSite site;
    std::string node = site.MakeNode("node1");
    const std::string started = site.Root() + "/shell-started";
    const std::string shell = site.Root() + "/shell.sh";
    WriteScript(shell, "#!/bin/sh\ntouch '" + started + "'\nsleep 3\n");
    DoorRun run = StartDoor(site, node, "1", {"COMSPEC=" + shell, "VEX_HEADLESS_KEYS=<M-j>"});
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntil(ArtMark));
    ASSERT_TRUE(WaitForFile(started, 10000));
    caller.ReadWhatIsThere(); // all that left before the shell started
    const std::string notice = "SYSOP HAS SHELLED TO DOS !!!";
    const std::string& got = caller.Received();
    const size_t at = got.rfind(notice);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(got.substr(at + notice.size()), "\x1b[0;0;30;40m\r\n\x1b[0;1;31;40m");
    // After the shell the screen is drawn again.
    EXPECT_TRUE(caller.ReadUntil(ArtMark, 10000));
    caller.Send("\x1b");
    EXPECT_EQ(WaitExit(run), pc::ExitNormal);
}

} // namespace
