#include "platform/runtime/jobcontrol.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

namespace {

// Gives the terminal's foreground to group. A process outside the
// foreground that changes it gets SIGTTOU, which is held off meanwhile.
bool SetForeground(int fd, pid_t group) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    const bool ok = tcsetpgrp(fd, group) == 0;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

} // namespace

bool CanHandOverTerminal(int fd) {
    return fd >= 0 && isatty(fd) == 1 && tcgetpgrp(fd) == getpgrp();
}

void JoinOwnProcessGroup() {
    setpgid(0, 0);
    std::signal(SIGTSTP, SIG_DFL);
    std::signal(SIGTTIN, SIG_DFL);
    std::signal(SIGTTOU, SIG_DFL);
}

TerminalHandOver::TerminalHandOver(int fd, pid_t child) {
    if (fd < 0) return;
    setpgid(child, child); // also done by the child; whichever runs first
    haveModes_ = tcgetattr(fd, &modes_) == 0;
    if (!SetForeground(fd, child)) return;
    fd_ = fd;
    ownGroup_ = getpgrp();
}

TerminalHandOver::~TerminalHandOver() {
    if (fd_ < 0) return;
    SetForeground(fd_, ownGroup_);
    if (haveModes_) tcsetattr(fd_, TCSADRAIN, &modes_);
}

namespace {

// Writes all of data to fd; a terminal that has gone takes nothing more.
void WriteFully(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) return;
        data += n;
        size -= n;
    }
}

bool SameTerminal(int a, int b) {
    struct stat sa {
    }, sb{};
    return isatty(a) == 1 && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// Moves what one side has to the other; false when the side is closed.
bool Copy(int from, int to) {
    char buf[4096];
    const ssize_t n = read(from, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    WriteFully(to, buf, n);
    return true;
}

} // namespace

TerminalRelay::TerminalRelay(int fd) {
    if (fd < 0 || isatty(fd) != 1) return;
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return;
    const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    if (!name) {
        close(master);
        return;
    }
    fd_ = fd;
    master_ = master;
    slave_ = name;
    haveModes_ = tcgetattr(fd, &modes_) == 0;
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0) ioctl(master_, TIOCSWINSZ, &size);
}

TerminalRelay::~TerminalRelay() {
    if (master_ < 0) return;
    if (raw_ && haveModes_) tcsetattr(fd_, TCSADRAIN, &modes_);
    close(master_);
}

void TerminalRelay::ChildSide() const {
    setsid();
    // A session leader that opens a terminal makes it its controlling one.
    const int slave = open(slave_.c_str(), O_RDWR);
    if (slave < 0) return;
    ioctl(slave, TIOCSCTTY, 0);
    if (haveModes_) tcsetattr(slave, TCSANOW, &modes_);
    for (int i = 0; i < 3; ++i)
        if (SameTerminal(i, fd_)) dup2(slave, i);
    if (slave > 2) close(slave);
    JoinOwnProcessGroup();
    tcsetpgrp(0, getpgrp());
}

void TerminalRelay::Start() {
    if (master_ < 0 || !haveModes_) return;
    termios raw = modes_;
    cfmakeraw(&raw);
    raw_ = tcsetattr(fd_, TCSADRAIN, &raw) == 0;
}

void TerminalRelay::Pump(int timeoutMs) {
    if (master_ < 0) return;
    pollfd p[2] = {{master_, POLLIN, 0}, {fd_, POLLIN, 0}};
    if (poll(p, 2, timeoutMs) <= 0) return;
    if (p[0].revents & (POLLIN | POLLHUP)) Copy(master_, fd_);
    if (p[1].revents & POLLIN) Copy(fd_, master_);
}

void TerminalRelay::Drain() {
    if (master_ < 0) return;
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !Copy(master_, fd_)) return;
    }
}

} // namespace pc
