#include "tests/e2e/doorprocess.h"

#include "platform/pc/cp437.h"

#include <vterm.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace doore2e {

namespace fs = std::filesystem;

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int RunTool(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ANSI colour digit to PC colour.
constexpr uint8_t AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

} // namespace

std::string BuildDoorDir() {
    return VEX_BUILD_DOOR_DIR;
}
std::string MkNodeTool() {
    return VEX_MKNODE;
}

DoorSite::DoorSite() {
    std::string templ = (fs::temp_directory_path() / "vextest-door-XXXXXX").string();
    root_ = mkdtemp(templ.data());
    fs::create_directories(DoorDir());
    fs::create_directories(RaDir());
    env_ = OwnDirectories(root_);
    for (const char* f :
         {"vexline", "vexview", "vexline.cfg", "vexline.ans", "linehelp.ans", "prompt.ans"})
        fs::copy_file(BuildDoorDir() + "/" + f, DoorDir() + "/" + f);
}

std::vector<std::string> OwnDirectories(const std::string& root) {
    for (const char* dir : {"/run", "/tmp", "/home"}) fs::create_directories(root + dir);
    fs::permissions(root + "/run", fs::perms::owner_all);
    return {"VEX_RUN_DIR=" + root + "/run", "TMPDIR=" + root + "/tmp",
            "TMUX_TMPDIR=" + root + "/tmp", "HOME=" + root + "/home"};
}

std::string DoorSite::ShellEnvironment() const {
    std::string command = "env -u XDG_RUNTIME_DIR";
    for (const std::string& e : Environment()) {
        const size_t eq = e.find('=');
        command += " " + e.substr(0, eq + 1) + "'" + e.substr(eq + 1) + "'";
    }
    return command + " ";
}

DoorSite::~DoorSite() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::string DoorSite::MakeNode(const std::string& name, const std::vector<std::string>& options) {
    std::string dir = root_ + "/" + name;
    std::vector<std::string> args = {MkNodeTool(), dir, "--ra", RaDir(), "--port", "COM1"};
    args.insert(args.end(), options.begin(), options.end());
    if (RunTool(args) != 0) std::fprintf(stderr, "vexline-mknode failed for %s\n", dir.c_str());
    return dir;
}

DoorRun StartDoor(const DoorSite& site, const std::string& nodeDir, const std::string& node,
                  const std::vector<std::string>& extraEnv, bool link,
                  const std::vector<std::string>& launcher) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return DoorRun{};
    return StartDoorOnLink(site, nodeDir, sv[1], sv[0], link ? "" : "none", node, extraEnv,
                           launcher);
}

DoorRun StartDoorOnLink(const DoorSite& site, const std::string& nodeDir, int doorEnd,
                        int callerEnd, const std::string& linkOptions, const std::string& node,
                        const std::vector<std::string>& extraEnv,
                        const std::vector<std::string>& launcher) {
    DoorRun run;
    const bool link = linkOptions != "none";
    int sv[2] = {callerEnd, doorEnd};
    static int counter = 0;
    run.dump = site.Root() + "/screen" + std::to_string(++counter) + ".bin";
    run.log = site.Root() + "/log" + std::to_string(counter) + ".txt";
    std::vector<std::string> env = {
        "RA=" + site.RaDir(),
        std::string("VEX_FOSSIL=") + (link ? "COM1=fd:3" + linkOptions + ";*=none" : "none"),
        "VEX_SCREEN_DUMP=" + run.dump,
        "PATH=/usr/bin:/bin",
        "TERM=dumb",
    };
    const std::vector<std::string> own = site.Environment();
    env.insert(env.end(), own.begin(), own.end());
    // An entry of the test's own replaces the default of its name; a
    // VEX_FOSSIL that names stdio gets the caller on the door's standard
    // input and output as well.
    for (const std::string& e : extraEnv) {
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(env, [&](const std::string& d) { return d.rfind(name, 0) == 0; });
        env.push_back(e);
    }
    bool onStdio = false;
    for (const std::string& e : env)
        if (e.rfind("VEX_FOSSIL=", 0) == 0) onStdio = e.find("stdio") != std::string::npos;
    const std::string program = site.DoorDir() + "/vexline";
    run.pid = fork();
    if (run.pid == 0) {
        if (chdir(nodeDir.c_str()) != 0) _exit(126);
        int devnull = open("/dev/null", O_RDONLY);
        int log = open(run.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(onStdio ? sv[1] : devnull, 0);
        dup2(onStdio ? sv[1] : log, 1);
        dup2(log, 2);
        dup2(sv[1], 3);
        for (int fd = 4; fd < 64; ++fd) close(fd);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = launcher;
        args.push_back(program);
        args.push_back(node);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(sv[1]);
    run.caller = sv[0];
    return run;
}

int WaitExit(DoorRun& run, int timeoutMs) {
    const int64_t until = NowMs() + timeoutMs;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(run.pid, &status, WNOHANG);
        if (r == run.pid) break;
        if (NowMs() > until) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (run.caller >= 0) close(run.caller);
    run.caller = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitUntilDoorHasOpen(const DoorRun& run, const std::string& path, int timeoutMs) {
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(path, ec);
    const std::string fds = "/proc/" + std::to_string(run.pid) + "/fd";
    const int64_t until = NowMs() + timeoutMs;
    do {
        for (const auto& fd : fs::directory_iterator(fds, ec))
            if (fs::read_symlink(fd.path(), ec) == wanted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (NowMs() < until);
    return false;
}

void Caller::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // A door that has already ended must fail the test, not kill it.
        ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = write(fd_, bytes.data(), bytes.size()); // a terminal
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Waits up to timeoutMs for bytes; false on time-out or when the door has
// closed its end (eof_ is then set).
bool Caller::ReadSome(int timeoutMs) {
    if (eof_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    received_.append(buf, static_cast<size_t>(n));
    return true;
}

bool Caller::ReadUntil(std::string_view text, int timeoutMs) {
    const int64_t until = NowMs() + timeoutMs;
    while (received_.find(text) == std::string::npos) {
        int64_t left = until - NowMs();
        if (left <= 0 || eof_) return false;
        ReadSome(static_cast<int>(left));
    }
    return true;
}

bool Caller::ReadUntilAfter(size_t mark, std::string_view text, int timeoutMs) {
    const int64_t until = NowMs() + timeoutMs;
    while (received_.find(text, mark) == std::string::npos) {
        int64_t left = until - NowMs();
        if (left <= 0 || eof_) return false;
        ReadSome(static_cast<int>(left));
    }
    return true;
}

bool Caller::ReadUntilScreen(const std::function<bool(const ScreenRows&)>& done, int timeoutMs,
                             size_t from) {
    const int64_t until = NowMs() + timeoutMs;
    while (!done(CallerScreen(std::string_view(received_).substr(std::min(from, received_.size())),
                              utf8_))) {
        int64_t left = until - NowMs();
        if (left <= 0 || eof_) return false;
        ReadSome(static_cast<int>(left));
    }
    return true;
}

bool Caller::ReadToEnd(int timeoutMs) {
    const int64_t until = NowMs() + timeoutMs;
    while (!eof_) {
        int64_t left = until - NowMs();
        if (left <= 0) return false;
        ReadSome(static_cast<int>(left));
    }
    return true;
}

void Caller::ReadWhatIsThere() {
    while (ReadSome(0)) {
    }
}

bool Caller::ReadUntilCount(size_t count, int timeoutMs) {
    const int64_t until = NowMs() + timeoutMs;
    while (received_.size() < count) {
        int64_t left = until - NowMs();
        if (left <= 0 || eof_) return false;
        ReadSome(static_cast<int>(left));
    }
    return true;
}

void Caller::ReadUntilIdle(int idleMs, int timeoutMs) {
    const int64_t until = NowMs() + timeoutMs;
    while (NowMs() < until && ReadSome(idleMs)) {
    }
}

void Caller::HangUp() {
    shutdown(fd_, SHUT_RDWR);
}

ScreenRows CallerScreen(std::string_view bytes, bool utf8Link) {
    const std::string utf8 = utf8Link ? std::string(bytes) : pc::Cp437ToUtf8Stream(bytes);
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermState* state = vterm_obtain_state(vt);
    vterm_state_set_bold_highbright(state, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, utf8.data(), utf8.size());
    ScreenRows rows(25, std::vector<ScreenCell>(80));
    VTermPos cursor;
    vterm_state_get_cursorpos(state, &cursor);
    rows.cursorRow = cursor.row + 1;
    rows.cursorColumn = cursor.col + 1;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
            ScreenCell& out = rows[r][c];
            out.ch = cell.chars[0] ? static_cast<char32_t>(cell.chars[0]) : U' ';
            if (VTERM_COLOR_IS_INDEXED(&cell.fg)) {
                uint8_t i = cell.fg.indexed.idx;
                out.fg = static_cast<uint8_t>(AnsiToPc[i & 7] | (i & 8));
            }
            if (VTERM_COLOR_IS_INDEXED(&cell.bg))
                out.bg = AnsiToPc[cell.bg.indexed.idx & 7];
            else if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg))
                out.bg = 0;
        }
    vterm_free(vt);
    return rows;
}

namespace {

// The menu's items on row 20: their columns and texts.
struct MenuItem {
    int column;
    const char* text;
};
constexpr MenuItem MenuItems[] = {{12, " Add a line "}, {37, " Help "}, {60, " Quit "}};

bool ChoiceDrawn(const ScreenRows& s, const char* first, const char* second) {
    const std::string a = first, b = second;
    return Cells(s, 22, 16, int(a.size())) == a && Cells(s, 22, 44, int(b.size())) == b &&
           s[21][15].bg == 1 && s.CursorAt(22, 44 + int(b.size()));
}

} // namespace

bool MenuDrawn(const ScreenRows& s, int item) {
    for (int i = 1; i <= 3; ++i) {
        const MenuItem& m = MenuItems[i - 1];
        if (Cells(s, 20, m.column, int(std::strlen(m.text))) != m.text) return false;
        if ((s[19][size_t(m.column - 1)].bg == 1) != (i == item)) return false;
    }
    return true;
}

bool MainScreenDrawn(const ScreenRows& s, int wallLines, int item) {
    // The wall's signed lines and its first free one (a name of dots) fill
    // the names' column from the top; the rows below it are blank.
    const int free = 6 + wallLines;
    for (int row = 6; row <= free; ++row)
        if (s[size_t(row - 1)][2].ch == U' ') return false;
    if (free < 18 && s[size_t(free)][2].ch != U' ') return false;
    return MenuDrawn(s, item) && s.CursorAt(20, 66);
}

bool LightBarMovedTo(const ScreenRows& s, int item) {
    return MenuDrawn(s, item) && s.CursorAt(20, 66);
}

bool SignChoiceDrawn(const ScreenRows& s) {
    return ChoiceDrawn(s, " Sign with name ", " Sign with handle ");
}

bool SaveChoiceDrawn(const ScreenRows& s) {
    return ChoiceDrawn(s, " Save the line ", " Abort ");
}

bool EditorShows(const ScreenRows& s, int row, std::string_view text) {
    return RowText(s, 22).find("Enter to save line") != std::string::npos &&
           Cells(s, row, 21, int(text.size())) == text && s.CursorAt(row, 21 + int(text.size()));
}

ScreenRows LocalScreen(const std::string& dumpFile) {
    std::ifstream in(dumpFile, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScreenRows rows(25, std::vector<ScreenCell>(80));
    if (bytes.size() != 4000) return rows;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            auto ch = static_cast<uint8_t>(bytes[static_cast<size_t>((r * 80 + c) * 2)]);
            auto attr = static_cast<uint8_t>(bytes[static_cast<size_t>((r * 80 + c) * 2 + 1)]);
            rows[r][c].ch = ch == 0 ? U' ' : pc::Cp437ToUnicode(ch);
            rows[r][c].fg = attr & 0x0F;
            rows[r][c].bg = (attr >> 4) & 0x07;
        }
    return rows;
}

std::string RowText(const ScreenRows& s, int row) {
    std::string out;
    for (const ScreenCell& c : s[static_cast<size_t>(row - 1)]) pc::AppendUtf8(out, c.ch);
    return out;
}

std::string Cells(const ScreenRows& s, int row, int column, int width) {
    std::string out;
    for (int c = column; c < column + width; ++c)
        pc::AppendUtf8(out, s[static_cast<size_t>(row - 1)][static_cast<size_t>(c - 1)].ch);
    return out;
}

std::string Utf8(std::string_view cp437) {
    std::string out;
    for (char c : cp437) pc::AppendUtf8(out, pc::Cp437ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

} // namespace doore2e
