// The real vexline program as a process, for end-to-end tests and the
// benchmark: a door directory (a copy of the built program and its files) and
// nodes in a temporary directory, the caller on a socket pair (FOSSIL port
// COM1 is descriptor 3 of the door), the local screen dumped at the end
// (VEX_SCREEN_DUMP), and the caller's screen as a terminal emulator shows it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace doore2e {

// The directories of a test's own that everything the test starts gets in
// place of the user's: root/run the run directory of the doors' console
// shares (VEX_RUN_DIR), root/tmp the temporary directory (TMPDIR, and
// TMUX_TMPDIR for tmux), root/home the home (HOME). Makes them; returns the
// environment entries "NAME=value". With them a test door never shows in
// the viewer of the user who runs the tests, and nothing a test starts
// writes to that user's /tmp, $TMPDIR or $HOME.
std::vector<std::string> OwnDirectories(const std::string& root);

// A fresh directory tree below the temporary directory ($TMPDIR/vextest-door-*):
// door/ with the program and its files, and the site's OwnDirectories.
class DoorSite {
  public:
    DoorSite();
    ~DoorSite();
    DoorSite(const DoorSite&) = delete;
    DoorSite& operator=(const DoorSite&) = delete;

    const std::string& Root() const { return root_; }
    std::string DoorDir() const { return root_ + "/door"; }
    std::string RaDir() const { return root_ + "/ra"; }
    std::string RunDir() const { return root_ + "/run"; }
    std::string TmpDir() const { return root_ + "/tmp"; }
    std::string HomeDir() const { return root_ + "/home"; }
    // The site's environment: its OwnDirectories as "NAME=value" entries.
    std::vector<std::string> Environment() const { return env_; }
    // The same as the start of a shell command: "env -u XDG_RUNTIME_DIR
    // VEX_RUN_DIR='...' ... ", for commands run through a shell (tmux, the
    // viewer).
    std::string ShellEnvironment() const;
    // Makes node directory root/<name> with vexline-mknode; extra options are
    // passed on (for example {"--time", "1"}). CONFIG.RA goes to RaDir().
    std::string MakeNode(const std::string& name, const std::vector<std::string>& options = {});

  private:
    std::string root_;
    std::vector<std::string> env_;
};

struct DoorRun {
    pid_t pid = -1;
    int caller = -1;  // the caller's end of the link
    std::string dump; // VEX_SCREEN_DUMP of this run
    std::string log;  // the program's standard output and error
};

// Starts vexline in nodeDir with the node number as its first parameter, in
// the site's environment (DoorSite::Environment) and no other.
// extraEnv entries are "NAME=value" and replace a default of the same name;
// a VEX_FOSSIL that names stdio puts the caller's end on the door's
// standard input and output too (standard error stays the log). With link
// false the port is unanswered (no FOSSIL driver for the caller's port). A
// launcher, when given, is the command that runs the door (for example
// setpriv with another user).
DoorRun StartDoor(const DoorSite& site, const std::string& nodeDir, const std::string& node = "1",
                  const std::vector<std::string>& extraEnv = {}, bool link = true,
                  const std::vector<std::string>& launcher = {});
// The same on a link the test made: doorEnd becomes the door's descriptor 3
// (closed here afterwards), callerEnd the caller's end. linkOptions is
// appended to the port's link ("" or ",telnet,utf8"); "none" answers no port.
DoorRun StartDoorOnLink(const DoorSite& site, const std::string& nodeDir, int doorEnd,
                        int callerEnd, const std::string& linkOptions,
                        const std::string& node = "1",
                        const std::vector<std::string>& extraEnv = {},
                        const std::vector<std::string>& launcher = {});
// Waits for the end of the program (at most timeoutMs); its exit code, or
// -1 when it had to be killed.
int WaitExit(DoorRun& run, int timeoutMs = 15000);
// Waits until the door has the file open (at most timeoutMs): the wall's
// lock file, for example, which it keeps open while it waits for the lock.
bool WaitUntilDoorHasOpen(const DoorRun& run, const std::string& path, int timeoutMs = 10000);

// One screen cell: a Unicode character (blank for an empty cell), PC
// foreground and background colours.
struct ScreenCell {
    char32_t ch = U' ';
    uint8_t fg = 7, bg = 0;
};
// A screen, [row][column] (25 x 80), and where its cursor stands (1-based;
// 0 where it is not known, as in a dump of the local screen).
struct ScreenRows : std::vector<std::vector<ScreenCell>> {
    using std::vector<std::vector<ScreenCell>>::vector;
    int cursorRow = 0, cursorColumn = 0;
    bool CursorAt(int row, int column) const { return cursorRow == row && cursorColumn == column; }
};

// The caller's side of the link. The tests wait for what the door sends
// (a text, the screen it draws, the end of the link), each wait with a
// generous bound, never for a pause in its output.
class Caller {
  public:
    // utf8: the link sends UTF-8 (",utf8"), not CP437, to the screen waits.
    explicit Caller(int fd, bool utf8 = false) : fd_(fd), utf8_(utf8) {}
    void Send(std::string_view bytes);
    // Reads until text has arrived (true) or timeoutMs passed (false).
    bool ReadUntil(std::string_view text, int timeoutMs = 10000);
    // The same for text after the first mark bytes.
    bool ReadUntilAfter(size_t mark, std::string_view text, int timeoutMs = 10000);
    // Reads until count bytes have arrived in all.
    bool ReadUntilCount(size_t count, int timeoutMs = 10000);
    // Reads until the caller's screen (CallerScreen of everything received,
    // or of what came from the byte `from` on) is done: true then, false when
    // timeoutMs passed or the link ended first.
    bool ReadUntilScreen(const std::function<bool(const ScreenRows&)>& done, int timeoutMs = 10000,
                         size_t from = 0);
    // Reads until the door has closed its end of the link (true) or
    // timeoutMs passed (false).
    bool ReadToEnd(int timeoutMs = 10000);
    // Takes what has arrived, without waiting.
    void ReadWhatIsThere();
    // Reads until nothing arrived for idleMs: for the benchmarks, which time
    // whole screens; a test waits for what it looks at instead.
    void ReadUntilIdle(int idleMs = 300, int timeoutMs = 10000);
    void HangUp();
    const std::string& Received() const { return received_; }
    size_t Mark() const { return received_.size(); }

  private:
    bool ReadSome(int timeoutMs);
    int fd_;
    bool utf8_;
    bool eof_ = false;
    std::string received_;
};

// The caller's screen after the bytes: a terminal emulator of the VT family
// (libvterm) fed with the CP437 stream made UTF-8. Such a terminal leaves the
// cursor where it was on ESC [2J; the door's link homes it after every clear.
// With utf8 the bytes are taken as they are, as from a ",utf8" link.
ScreenRows CallerScreen(std::string_view bytes, bool utf8 = false);

// What the door draws on the caller's screen, each to its end (the cursor
// where the door leaves it last), for waits in the tests.
//
// The menu on row 20 with item (1 "Add a line", 2 "Help", 3 "Quit") in the
// light bar.
bool MenuDrawn(const ScreenRows& s, int item = 1);
// The main screen on a wall of wallLines lines (0 to 12, not a full wall):
// the menu, the wall's first free line below its signed ones, and the cursor
// resting after the menu's last item.
bool MainScreenDrawn(const ScreenRows& s, int wallLines = 0, int item = 1);
// The menu redrawn after Left or Right: the cursor after its last item.
bool LightBarMovedTo(const ScreenRows& s, int item);
// The prompt bar (row 22) with its two choices, the first in the light bar
// and the cursor after the second: the signing choice ("Sign with name" /
// "Sign with handle") or the saving one ("Save the line" / "Abort").
bool SignChoiceDrawn(const ScreenRows& s);
bool SaveChoiceDrawn(const ScreenRows& s);
// The editor on wall row (6 to 18) with the text typed so far: the prompt
// bar, the text, the cursor after it.
bool EditorShows(const ScreenRows& s, int row, std::string_view text);
// A dump file of the local screen (4000 bytes).
ScreenRows LocalScreen(const std::string& dumpFile);
// Row r (1-based) as UTF-8 text.
std::string RowText(const ScreenRows& s, int row);
// Cells column..column + width - 1 (1-based) of a row, as UTF-8.
std::string Cells(const ScreenRows& s, int row, int column, int width);
// CP437 text as UTF-8, the way the screens above hold it.
std::string Utf8(std::string_view cp437);

// The tools of the build.
std::string BuildDoorDir(); // the door directory of the build tree
std::string MkNodeTool();

} // namespace doore2e
