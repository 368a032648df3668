// The descriptors of a link: opening, terminal modes, DTR and hang-up.
#include "platform/fossil/link.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc::fossil {

namespace {
std::string SystemError(int err) {
    return std::strerror(err);
}

// Time that hang-up waits for queued output to leave.
constexpr int HangUpFlushMs = 1000;

// A TCP caller gets what the driver hands over at once: with the Nagle
// algorithm on, a short write that follows another waits for the caller's
// delayed acknowledgement (some 40 ms) before it leaves. The driver already
// gathers what the door sends into few writes. Other sockets ignore it.
void SendWithoutDelay(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

bool Link::UsesStandardStreams() const {
    bool descriptors = setting_.kind == LinkKind::Stdio || setting_.kind == LinkKind::Descriptor;
    return descriptors && (setting_.inFd <= 1 || setting_.outFd <= 1);
}

// One direction over an inherited descriptor. Sockets are used as they are
// (every call says "do not wait"); regular files never wait anyway. A
// terminal or pipe is opened once more through /proc, so that the driver's
// non-blocking mode stays its own and the program's standard streams (and
// the programs it starts) keep blocking ones.
bool Link::PrepareEnd(int fd, bool output, End& end, std::string& error) {
    struct stat st {};
    if (fstat(fd, &st) < 0) {
        error = "descriptor " + std::to_string(fd) + " is not open";
        return false;
    }
    end.fd = fd;
    end.socket = S_ISSOCK(st.st_mode);
    if (end.socket && output) SendWithoutDelay(fd);
    if (end.socket || S_ISREG(st.st_mode)) return true;
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    int flags = (output ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int own = open(path.c_str(), flags);
    if (own >= 0) {
        end.fd = own;
        end.owned = true;
        return true;
    }
    int status = fcntl(fd, F_GETFL);
    if (status >= 0 && !(status & O_NONBLOCK) && fcntl(fd, F_SETFL, status | O_NONBLOCK) == 0)
        end.savedFlags = status;
    return true;
}

bool Link::OpenDevice(std::string& error) {
    int fd = open(setting_.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + setting_.path + ": " + SystemError(errno);
        return false;
    }
    in_.fd = out_.fd = fd;
    in_.owned = true;
    int lines = 0;
    modemLines_ = isatty(fd) && ioctl(fd, TIOCMGET, &lines) == 0;
    termios t{};
    if (isatty(fd) && tcgetattr(fd, &t) == 0 && (t.c_cflag & HUPCL)) {
        // The line stays up when the driver closes it: the BBS hangs up.
        t.c_cflag &= ~HUPCL;
        tcsetattr(fd, TCSANOW, &t);
    }
    return true;
}

bool Link::Open(std::string& error) {
    Close();
    bool ok = false;
    switch (setting_.kind) {
    case LinkKind::Stdio:
    case LinkKind::Descriptor:
        ok = PrepareEnd(setting_.inFd, false, in_, error) &&
             PrepareEnd(setting_.outFd, true, out_, error);
        break;
    case LinkKind::Device: ok = OpenDevice(error); break;
    case LinkKind::None: error = "no link"; break;
    }
    if (!ok) {
        PutBackEnds();
        return false;
    }
    opened_ = connected_ = true;
    return true;
}

void Link::MakeRaw() {
    for (int fd : {in_.fd, out_.fd}) {
        termios t{};
        if (fd < 0 || !isatty(fd) || tcgetattr(fd, &t) != 0) continue;
        struct stat st {};
        fstat(fd, &st);
        bool known = false;
        for (const SavedTerminal& s : saved_) {
            struct stat other {};
            if (fstat(s.fd, &other) == 0 && other.st_rdev == st.st_rdev) known = true;
        }
        if (known) continue;
        saved_.push_back({fd, t});
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        if (setting_.kind == LinkKind::Device) {
            t.c_cflag |= CLOCAL | CREAD;
            t.c_cflag &= ~HUPCL;
        }
        tcsetattr(fd, TCSANOW, &t);
    }
}

void Link::RestoreTerminals() {
    for (const SavedTerminal& s : saved_) tcsetattr(s.fd, TCSANOW, &s.settings);
    saved_.clear();
}

void Link::PutBackEnds() {
    for (End* e : {&in_, &out_}) {
        if (e->savedFlags >= 0) fcntl(e->fd, F_SETFL, e->savedFlags);
        if (e->owned && e->fd >= 0) close(e->fd);
    }
    in_ = End{};
    out_ = End{};
}

void Link::SetFlowControl(bool ctsRts) {
    if (!modemLines_ || !connected_) return;
    termios t{};
    if (tcgetattr(out_.fd, &t) != 0) return;
    if (ctsRts)
        t.c_cflag |= CRTSCTS;
    else
        t.c_cflag &= ~CRTSCTS;
    tcsetattr(out_.fd, TCSANOW, &t);
}

void Link::SetDtr(bool raise) {
    if (!connected_) return; // a link that was hung up stays down
    if (modemLines_) {
        int dtr = TIOCM_DTR;
        ioctl(out_.fd, raise ? TIOCMBIS : TIOCMBIC, &dtr);
        return;
    }
    if (!raise) HangUp();
}

// A link without modem lines hangs up for good: a socket is shut down, a
// pipe or terminal is closed, and the program's standard input and output
// become /dev/null, so that the other side sees the end of the connection.
void Link::HangUp() {
    Finish(HangUpFlushMs);
    if (in_.socket) shutdown(in_.fd, SHUT_RDWR);
    if (out_.socket && out_.fd != in_.fd) shutdown(out_.fd, SHUT_RDWR);
    bool socket = in_.socket && out_.socket;
    PutBackEnds();
    if (!socket && setting_.kind != LinkKind::Device) {
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd : {setting_.inFd, setting_.outFd}) {
            if (setting_.kind == LinkKind::Stdio && null >= 0)
                dup2(null, fd);
            else if (setting_.kind == LinkKind::Descriptor)
                close(fd);
        }
        if (null >= 0) close(null);
    }
    Lost();
}

void Link::Finish(int ms) {
    if (connected_) ReleaseHeld();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (connected_ && !tx_.Empty()) {
        if (Drain() && tx_.Empty()) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0 || !connected_) break;
        pollfd p{out_.fd, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(left)) == 0) break;
    }
    RestoreTerminals();
}

void Link::Close() {
    if (!opened_) return;
    Finish(0);
    PutBackEnds();
    opened_ = active_ = connected_ = false;
    tx_.Clear();
    rx_.Clear();
}

} // namespace pc::fossil
