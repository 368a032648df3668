// The Linux side of the telnet node's call: locks other calls see, the
// caller's address, directories, the end signals, the caller's line during
// the prompt, and the door's supervision with its guard.
#include "launcher/hostos.h"

#include "platform/fossil/link.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace launcher {

namespace {

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point when) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return ms < 0 ? 0 : ms > 60000 ? 60000 : static_cast<int>(ms);
}

// The end signals and SIGCHLD wake a poll through this pipe.
int wakeRead = -1, wakeWrite = -1;
volatile sig_atomic_t firstEnd = 0, endCount = 0, lastEnd = 0;

void Noted(int sig) {
    const int saved = errno;
    if (sig != SIGCHLD) {
        if (!firstEnd) firstEnd = sig;
        lastEnd = sig;
        endCount = endCount + 1;
    }
    const char byte = static_cast<char>(sig);
    if (wakeWrite >= 0) (void)!write(wakeWrite, &byte, 1);
    errno = saved;
}

void DrainWake() {
    char buf[64];
    while (wakeRead >= 0 && read(wakeRead, buf, sizeof buf) > 0) {
    }
}

void Handle(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = sig == SIGCHLD ? SA_NOCLDSTOP : 0;
    sigaction(sig, &sa, nullptr);
}

// Waits until pid (a process that is not a child of this one) has ended,
// at most ms; true when it has.
bool WaitGone(pid_t pid, int pidfd, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        while (true) {
            const int n = poll(&p, 1, MsUntil(deadline));
            if (n > 0) return true;
            if (n == 0 || errno != EINTR) return false;
        }
    }
    while (kill(pid, 0) == 0 || errno != ESRCH) {
        if (Clock::now() >= deadline) return false;
        usleep(50 * 1000);
    }
    return true;
}

// The guard: the node's process tells it the door's number ("D <pid>")
// and, at a clean end, "done". The end of its pipe without "done" means
// the node's process is gone: the door is ended and the call finished here.
[[noreturn]] void Guard(int pipeIn, const std::function<void()>& finish) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) signal(sig, SIG_IGN);
    signal(SIGCHLD, SIG_DFL);
    // The caller's line is not the guard's: the connection closes when the
    // node's process and the door are gone.
    if (int null = open("/dev/null", O_RDWR); null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        if (null > 1) close(null);
    }
    pid_t door = 0;
    int pidfd = -1;
    std::string said;
    char buf[64];
    while (true) {
        const ssize_t n = read(pipeIn, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        said.append(buf, static_cast<size_t>(n));
        for (size_t end; (end = said.find('\n')) != std::string::npos; said.erase(0, end + 1)) {
            const std::string line = said.substr(0, end);
            if (line == "done") _exit(0);
            if (line.rfind("D ", 0) == 0) {
                door = static_cast<pid_t>(std::atoi(line.c_str() + 2));
                pidfd = static_cast<int>(syscall(SYS_pidfd_open, door, 0));
            }
        }
    }
    if (door > 0) {
        kill(door, SIGTERM);
        if (!WaitGone(door, pidfd, 5000)) {
            kill(door, SIGKILL);
            WaitGone(door, pidfd, 2000);
        }
    }
    finish();
    _exit(0);
}

void Tell(int fd, const std::string& text) {
    (void)!write(fd, text.data(), text.size());
}

} // namespace

int TakeLock(const std::string& path) {
    for (int tries = 0; tries < 8; ++tries) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return LockFailed;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            close(fd);
            return err == EWOULDBLOCK ? LockBusy : LockFailed;
        }
        // The holder before may have removed the file meanwhile: the lock
        // counts only on the file that has the name now.
        struct stat held {}, named {};
        if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        close(fd);
    }
    return LockFailed;
}

void GiveUpLock(int fd, const std::string& path, bool remove) {
    if (fd < 0) return;
    if (remove) unlink(path.c_str());
    close(fd);
}

std::string PeerAddress(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
    if (addr.ss_family != AF_INET && addr.ss_family != AF_INET6) return {};
    char host[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) != 0)
        return {};
    return host;
}

bool PrivateDirectory(const std::string& dir, std::string& why) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "cannot make " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = dir + " is not a directory";
        return false;
    }
    if (st.st_uid != geteuid()) {
        why = dir + " belongs to another user";
        return false;
    }
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) {
        why = "cannot make " + dir + " private";
        return false;
    }
    return true;
}

std::string NewDirectory(const std::string& parent, const std::string& prefix, std::string& why) {
    std::string name = parent + "/" + prefix + "XXXXXX";
    if (!mkdtemp(name.data())) {
        why = "cannot make a directory in " + parent + ": " + std::strerror(errno);
        return {};
    }
    return name;
}

void CatchEndSignals() {
    if (wakeRead < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) wakeRead = fds[0], wakeWrite = fds[1];
    }
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGCHLD}) Handle(sig, Noted);
    signal(SIGPIPE, SIG_IGN);
}

int EndSignal() {
    return firstEnd;
}

struct CallerLink::State {
    std::unique_ptr<pc::fossil::Link> link;
};

CallerLink::CallerLink() : state_(new State) {}
CallerLink::~CallerLink() {
    Close();
    delete state_;
}

bool CallerLink::Open(bool utf8, std::string& error) {
    pc::fossil::PortSetting setting;
    setting.kind = pc::fossil::LinkKind::Stdio;
    setting.telnet = true;
    setting.utf8 = utf8;
    state_->link = std::make_unique<pc::fossil::Link>(setting);
    if (!state_->link->Open(error)) {
        state_->link.reset();
        return false;
    }
    state_->link->Activate(); // offers to echo and to go without go-ahead
    return true;
}

void CallerLink::Send(const std::string& text) {
    if (!state_->link) return;
    state_->link->Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

int CallerLink::Next(int ms) {
    pc::fossil::Link* link = state_->link.get();
    if (!link) return Gone;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    std::vector<pollfd> fds;
    while (true) {
        uint8_t ch = 0;
        if (link->Read(&ch, 1) == 1) return ch;
        if (!link->Connected()) return Gone;
        if (EndSignal()) return Ended;
        const int left = MsUntil(deadline);
        if (left == 0) return TimedOut;
        fds.clear();
        link->Want(fds);
        const size_t wanted = fds.size();
        if (wakeRead >= 0) fds.push_back({wakeRead, POLLIN, 0});
        if (poll(fds.data(), fds.size(), left) < 0 && errno != EINTR) return Gone;
        DrainWake();
        link->Ready(fds.data(), wanted);
    }
}

void CallerLink::Close() {
    if (!state_->link) return;
    state_->link->Finish(1000);
    state_->link->Close();
    state_->link.reset();
}

int SuperviseDoor(const DoorCommand& command, const Supervision& supervision, std::string& error) {
    int toGuard[2];
    if (pipe2(toGuard, O_CLOEXEC) != 0) {
        error = std::string("cannot start the call's guard: ") + std::strerror(errno);
        supervision.finish();
        return -1;
    }
    const pid_t guard = fork();
    if (guard < 0) {
        error = std::string("cannot start the call's guard: ") + std::strerror(errno);
        close(toGuard[0]);
        close(toGuard[1]);
        supervision.finish();
        return -1;
    }
    if (guard == 0) {
        close(toGuard[1]);
        Guard(toGuard[0], supervision.finish);
    }
    close(toGuard[0]);
    const int guardLine = toGuard[1];
    auto done = [&](int code) {
        supervision.finish();
        Tell(guardLine, "done\n");
        close(guardLine);
        return code;
    };
    if (!supervision.prepare(error)) return done(-1);

    const pid_t self = getpid();
    const pid_t door = fork();
    if (door < 0) {
        error = std::string("cannot start the door: ") + std::strerror(errno);
        return done(-1);
    }
    if (door == 0) {
        // The door goes when this process goes, however it goes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != self) _exit(1);
        for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGCHLD, SIGPIPE}) signal(sig, SIG_DFL);
        std::vector<char*> argv, envp;
        for (const std::string& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : command.env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (chdir(command.dir.c_str()) == 0) execve(command.program.c_str(), argv.data(), envp.data());
        std::fprintf(stderr, "vexline-launch: cannot run %s in %s: %s\n", command.program.c_str(),
                     command.dir.c_str(), std::strerror(errno));
        _exit(127);
    }
    Tell(guardLine, "D " + std::to_string(door) + "\n");

    // Waits for the door; an end signal here is passed on, and a door that
    // does not go is ended harder.
    int seen = 0, status = 0, next = 0;
    Clock::time_point escalateAt = Clock::time_point::max();
    while (true) {
        const pid_t got = waitpid(door, &status, WNOHANG);
        if (got == door) break;
        if (got < 0 && errno != EINTR) {
            status = 0;
            break;
        }
        waitpid(guard, nullptr, WNOHANG); // a guard that was killed leaves no zombie
        if (endCount != seen) {
            seen = endCount;
            const bool hangUp = lastEnd == SIGHUP && next != SIGKILL;
            kill(door, hangUp ? SIGHUP : SIGTERM);
            next = hangUp ? SIGTERM : SIGKILL;
            escalateAt = Clock::now() + std::chrono::seconds(hangUp ? 3 : 5);
        } else if (Clock::now() >= escalateAt) {
            kill(door, next);
            escalateAt = next == SIGTERM ? Clock::now() + std::chrono::seconds(5)
                                         : Clock::time_point::max();
            next = SIGKILL;
        }
        pollfd p{wakeRead, POLLIN, 0};
        poll(&p, wakeRead >= 0 ? 1 : 0,
             escalateAt == Clock::time_point::max() ? 1000 : MsUntil(escalateAt));
        DrainWake();
    }
    const int code = WIFEXITED(status)     ? WEXITSTATUS(status)
                     : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                           : -1;
    return done(code);
}

} // namespace launcher
