// Directory services, the environment, the command line and child programs.
#include "platform/runtime/dos.h"

#include "platform/runtime/jobcontrol.h"
#include "platform/runtime/nocase.h"
#include "platform/runtime/runtime.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pc {

int DosError = 0;

namespace {

int lastExitCode = 0;
ChildStreams childStreams;
std::vector<std::string> args;

char Up(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// DOS wildcard match without regard to case: '*' any run, '?' any one
// character; "*.*" matches every name, with or without an extension.
bool WildMatch(std::string_view pat, std::string_view name) {
    if (pat == "*.*" || pat == "*") return true;
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == '?' || Up(pat[p]) == Up(name[n]))) {
            ++p;
            ++n;
        } else if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && (pat[p] == '*' || pat[p] == '.')) ++p;
    return p == pat.size();
}

uint8_t AttrOf(const std::string& path, const std::string& name, const struct stat& st) {
    uint8_t a = 0;
    if (S_ISDIR(st.st_mode))
        a |= faDirectory;
    else
        a |= faArchive;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= faHidden;
    if (access(path.c_str(), W_OK) != 0) a |= faReadOnly;
    return a;
}

int32_t PackedTime(time_t t) {
    tm lt{};
    localtime_r(&t, &lt);
    int year = lt.tm_year + 1900 - 1980;
    if (year < 0) year = 0;
    uint32_t date = (uint32_t(year) << 9) | (uint32_t(lt.tm_mon + 1) << 5) | uint32_t(lt.tm_mday);
    uint32_t tim =
        (uint32_t(lt.tm_hour) << 11) | (uint32_t(lt.tm_min) << 5) | uint32_t(lt.tm_sec / 2);
    return static_cast<int32_t>((date << 16) | tim);
}

// Fills s with what stat says of the entry at path (name its last
// component); false when the entry's attributes are not among the wanted.
bool Found(const std::string& path, const std::string& name, const struct stat& st, uint8_t wanted,
           SearchRec& s) {
    uint8_t attr = AttrOf(path, name, st);
    // Hidden, system and directory entries only when asked for.
    if (attr & ~wanted & (faHidden | faSysFile | faDirectory)) return false;
    s.attr = attr;
    s.size = static_cast<int32_t>(st.st_size > INT32_MAX ? INT32_MAX : st.st_size);
    s.time = PackedTime(st.st_mtime);
    s.name = name;
    return true;
}

void SearchDirectory(const std::string& dir, const std::string& pattern, uint8_t wanted,
                     SearchRec& s) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) {
        DosError = ioPathNotFound;
        return;
    }
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (!WildMatch(pattern, name)) continue;
        std::string full = dir + name;
        struct stat st {};
        if (stat(full.c_str(), &st) != 0) continue;
        if (!Found(full, name, st, wanted, s)) continue;
        DosError = 0;
        closedir(d);
        return;
    }
    closedir(d);
    DosError = ioNoMoreFiles;
}

// Waits for the child's end; a pump runs meanwhile, woken by the child's
// end through a process descriptor where the system has them.
void WaitChild(pid_t pid, int& status, ChildPump* pump) {
    if (!pump) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return;
    }
    constexpr int PumpMs = 500, PumpPollMs = 10;
    int gone = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        pump->Pump(gone, gone >= 0 ? PumpMs : PumpPollMs);
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) break;
    }
    if (gone >= 0) close(gone);
    pump->Ended();
}

// Waits for the end of a child on the sysop's terminal, copying between the
// terminal and the child's pseudo-terminal when there is one. A child
// stopped from its terminal (Ctrl-Z at a program without job control of its
// own) would hold the door for ever: it goes on.
void WaitSysopChild(pid_t pid, int& status, TerminalRelay& relay) {
    for (;;) {
        relay.Pump(relay.Active() ? 50 : 0);
        const pid_t r = waitpid(pid, &status, WUNTRACED | (relay.Active() ? WNOHANG : 0));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) continue;
        if (r == pid && WIFSTOPPED(status)) {
            kill(-pid, SIGCONT);
            kill(pid, SIGCONT);
            continue;
        }
        break;
    }
}

} // namespace

void FindFirst(std::string_view path, uint8_t attr, SearchRec& s) {
    std::string host = HostPath(path);
    size_t slash = host.rfind('/');
    std::string dir = slash == std::string::npos ? "" : host.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? host : host.substr(slash + 1);
    if (pattern.empty()) {
        DosError = ioNoMoreFiles;
        return;
    }
    // A name without wildcards is looked up directly (and finds a directory
    // when directories are asked for).
    if (pattern.find_first_of("*?") == std::string::npos) {
        struct stat st {};
        if (stat(host.c_str(), &st) != 0) {
            DosError = errno == ENOENT ? ioFileNotFound : ioPathNotFound;
            return;
        }
        DosError = Found(host, pattern, st, attr, s) ? 0 : ioFileNotFound;
        return;
    }
    SearchDirectory(dir, pattern, attr, s);
}

bool IsDirectory(std::string_view path) {
    struct stat st {};
    return stat(HostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Read-only maps to the write permission bits. Linux has no hidden or system
// bit for a name that does not begin with a dot; those bits are accepted and
// not stored.
void SetFAttr(std::string_view path, uint8_t attr) {
    std::string host = HostPath(path);
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) {
        DosError = DosErrorFromErrno(errno);
        return;
    }
    mode_t mode = st.st_mode & 07777;
    if (attr & faReadOnly)
        mode &= ~mode_t(0222);
    else
        mode |= (mode & 0444) >> 1;
    DosError = chmod(host.c_str(), mode) == 0 ? 0 : DosErrorFromErrno(errno);
}

std::string GetDir(uint8_t) {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) {
        SetIoResult(DosErrorFromErrno(errno));
        return "C:\\";
    }
    return DosPath(buf);
}

void ChDir(std::string_view path) {
    if (InOutRes) return;
    std::string p(path);
    // A drive letter alone selects the drive; the drives share one
    // current directory here.
    if (p.size() == 2 && p[1] == ':') return;
    if (p.empty()) return;
    if (::chdir(HostPath(p).c_str()) != 0) SetIoResult(ioPathNotFound);
}

int64_t DiskFree(uint8_t drive) {
    std::string where = ".";
    if (drive) where = HostPath(std::string(1, char('A' + drive - 1)) + ":\\");
    struct statvfs vs {};
    if (statvfs(where.c_str(), &vs) != 0) return -1;
    return int64_t(vs.f_bavail) * int64_t(vs.f_frsize);
}

// --- environment and command line --------------------------------------------------------

std::string GetEnv(std::string_view name) {
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        size_t eq = entry.find('=');
        if (eq != std::string_view::npos && EqualNoCase(entry.substr(0, eq), name))
            return std::string(entry.substr(eq + 1));
    }
    if (EqualNoCase(name, "COMSPEC")) {
        const char* sh = std::getenv("SHELL");
        return (sh && *sh) ? sh : "/bin/sh";
    }
    return {};
}

void SetArgs(int argc, char** argv) {
    args.assign(argv, argv + argc);
}

int ParamCount() {
    return args.empty() ? 0 : static_cast<int>(args.size()) - 1;
}

std::string ParamStr(int index) {
    if (index == 0) {
        char buf[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return {};
        buf[n] = 0;
        return DosPath(buf);
    }
    if (index < 0 || index >= static_cast<int>(args.size())) return {};
    return args[static_cast<size_t>(index)];
}

// --- child programs ------------------------------------------------------------------------

void Exec(std::string_view program, std::string_view commandLine) {
    std::string prog = HostPath(program);
    std::string line(commandLine);
    std::vector<std::string> argvs{prog};
    // The command processor's "/C command" is the shell's "-c command".
    size_t i = line.find_first_not_of(' ');
    if (i != std::string::npos && line.size() >= i + 2 && line[i] == '/' &&
        Up(line[i + 1]) == 'C') {
        argvs.push_back("-c");
        argvs.push_back(line.substr(line.find_first_not_of(' ', i + 2) == std::string::npos
                                        ? line.size()
                                        : line.find_first_not_of(' ', i + 2)));
    } else {
        size_t p = 0;
        while (p < line.size()) {
            size_t s = line.find_first_not_of(' ', p);
            if (s == std::string::npos) break;
            size_t e = line.find(' ', s);
            if (e == std::string::npos) e = line.size();
            argvs.push_back(line.substr(s, e - s));
            p = e;
        }
    }
    std::vector<char*> cargv;
    for (auto& a : argvs) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    // While the child runs, Ctrl-C and Ctrl-\ at the terminal are the
    // child's: the door neither breaks nor quits because the sysop stopped
    // a command in a shell. The child starts with the default handling.
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    // The file status flags of what the child gets as 0, 1 and 2: the child
    // clears O_NONBLOCK (shared with the door's descriptors), the door puts
    // the flags back when the child has ended.
    const int given[3] = {childStreams.in, childStreams.out, childStreams.err};
    int savedFlags[3];
    for (int i = 0; i < 3; ++i) savedFlags[i] = fcntl(given[i] >= 0 ? given[i] : i, F_GETFL);
    // A child whose input is a terminal (the sysop's shell) gets it as its
    // own, with job control.
    const int stdinFd = given[0] >= 0 ? given[0] : 0;
    const bool onTerminal = childStreams.sysopTerminal && CanHandOverTerminal(stdinFd);
    // A terminal that is not this program's own gets a pseudo-terminal in
    // between, for the same job control.
    TerminalRelay relay(childStreams.sysopTerminal && !onTerminal ? stdinFd : -1);
    pid_t pid = fork();
    if (pid < 0) {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        DosError = 8; // not enough memory
        return;
    }
    if (pid == 0) {
        for (int i = 0; i < 3; ++i) {
            if (given[i] >= 0 && given[i] != i) dup2(given[i], i);
            int flags = fcntl(i, F_GETFL);
            if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(i, F_SETFL, flags & ~O_NONBLOCK);
        }
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGQUIT, SIG_DFL);
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        if (relay.Active())
            relay.ChildSide();
        else if (onTerminal)
            JoinOwnProcessGroup();
        execv(prog.c_str(), cargv.data());
        _exit(127);
    }
    int status = 0;
    {
        TerminalHandOver terminal(onTerminal ? stdinFd : -1, pid);
        relay.Start();
        if (childStreams.pump)
            WaitChild(pid, status, childStreams.pump);
        else
            WaitSysopChild(pid, status, relay);
        relay.Drain();
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    for (int i = 0; i < 3; ++i)
        if (savedFlags[i] >= 0) fcntl(given[i] >= 0 ? given[i] : i, F_SETFL, savedFlags[i]);
    lastExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    DosError = (WIFEXITED(status) && WEXITSTATUS(status) == 127) ? ioFileNotFound : 0;
}

void SetChildStreams(const ChildStreams& streams) {
    childStreams = streams;
}

int DosExitCode() {
    return lastExitCode;
}

} // namespace pc
