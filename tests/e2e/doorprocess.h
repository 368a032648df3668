// The real vexline program as a process, for end-to-end tests and the
// benchmark: a door directory (a copy of the built program and its files) and
// nodes in a temporary directory, the caller on a socket pair (FOSSIL port
// COM1 is descriptor 3 of the door), the local screen dumped at the end
// (VEX_SCREEN_DUMP), and the caller's screen as a terminal emulator shows it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace doore2e {

// A fresh directory tree: door/ with the program and its files.
class DoorSite {
  public:
    DoorSite();
    ~DoorSite();
    DoorSite(const DoorSite&) = delete;
    DoorSite& operator=(const DoorSite&) = delete;

    const std::string& Root() const { return root_; }
    std::string DoorDir() const { return root_ + "/door"; }
    std::string RaDir() const { return root_ + "/ra"; }
    // Makes node directory root/<name> with vexline-mknode; extra options are
    // passed on (for example {"--time", "1"}). CONFIG.RA goes to RaDir().
    std::string MakeNode(const std::string& name, const std::vector<std::string>& options = {});

  private:
    std::string root_;
};

struct DoorRun {
    pid_t pid = -1;
    int caller = -1;  // the caller's end of the link
    std::string dump; // VEX_SCREEN_DUMP of this run
    std::string log;  // the program's standard output and error
};

// Starts vexline in nodeDir with the node number as its first parameter.
// extraEnv entries are "NAME=value"; a VEX_FOSSIL there replaces the
// default, and one that names stdio puts the caller's end on the door's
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

// The caller's side of the link.
class Caller {
  public:
    explicit Caller(int fd) : fd_(fd) {}
    void Send(std::string_view bytes);
    // Reads until text has arrived (true) or timeoutMs passed (false).
    bool ReadUntil(std::string_view text, int timeoutMs = 10000);
    // Reads until count bytes have arrived in all.
    bool ReadUntilCount(size_t count, int timeoutMs = 10000);
    // Reads until nothing arrived for idleMs.
    void ReadUntilIdle(int idleMs = 300, int timeoutMs = 10000);
    // Reads until the other end closes the connection (true) or timeoutMs
    // passed (false).
    bool ReadUntilClosed(int timeoutMs = 10000);
    void HangUp();
    const std::string& Received() const { return received_; }
    size_t Mark() const { return received_.size(); }

  private:
    bool ReadSome(int timeoutMs);
    int fd_;
    bool eof_ = false;
    std::string received_;
};

// One screen cell: a Unicode character (blank for an empty cell), PC
// foreground and background colours.
struct ScreenCell {
    char32_t ch = U' ';
    uint8_t fg = 7, bg = 0;
};
using ScreenRows = std::vector<std::vector<ScreenCell>>; // [row][column], 25 x 80

// The caller's screen after the bytes: a terminal emulator (libvterm) fed with
// the CP437 stream made UTF-8, the cursor homed after every ESC [2J as BBS
// terminals do.
ScreenRows CallerScreen(std::string_view bytes);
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
