#include "platform/share/viewerlink.h"

#include "platform/share/sharesocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

uid_t EffectiveUser() {
    return geteuid();
}

ViewerRunDir FindViewerRunDir(const std::string& dir, std::string& why, uid_t& owner) {
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT) return ViewerRunDir::Missing;
        why = "cannot read " + dir + ": " + std::strerror(errno);
        return ViewerRunDir::Untrusted;
    }
    return ShareRunDirTrusted(dir, why, &owner) ? ViewerRunDir::Trusted : ViewerRunDir::Untrusted;
}

ViewerOpen ViewerLink::Open(const std::string& path, bool attach, uid_t owner) {
    Close();
    in_.clear();
    passedTerminal_ = false;
    fd_ = ConnectShare(path);
    if (fd_ < 0) return errno == EACCES || errno == EPERM ? ViewerOpen::Denied : ViewerOpen::NoDoor;
    uid_t doorUid = 0;
    pid_t doorPid = 0;
    const uid_t me = geteuid();
    if (!SharePeer(fd_, doorUid, doorPid) || doorUid != owner || (doorUid != me && me != 0)) {
        Close();
        return ViewerOpen::NotOurs;
    }
    // Root may watch any door, but only a door of this user gets the terminal.
    const int terminal = attach && doorUid == me && isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
    std::string hello;
    share::AppendFrame(hello, share::Frame::Hello, std::string(1, attach ? '\1' : '\0'));
    if (!SendShare(fd_, hello, terminal)) {
        Close();
        return ViewerOpen::NoAnswer;
    }
    passedTerminal_ = terminal >= 0;
    return ViewerOpen::Open;
}

ViewerWait ViewerLink::Next(int ms, share::Message& message) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(ms);
    for (;;) {
        if (Take(message)) return ViewerWait::Frame;
        if (fd_ < 0) return ViewerWait::Closed;
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) return ViewerWait::Timeout;
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno != EINTR) return ViewerWait::Closed;
        if (ready > 0 && !Receive()) return ViewerWait::Closed;
    }
}

bool ViewerLink::Receive() {
    if (fd_ < 0) return false;
    int passed = -1;
    const ssize_t n = ReceiveShare(fd_, in_, 65536, passed);
    const bool open = n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    if (passed >= 0) close(passed);
    return open;
}

bool ViewerLink::Take(share::Message& message) {
    return share::TakeFrame(in_, message);
}

bool ViewerLink::Send(share::Frame type, std::string_view payload) {
    if (fd_ < 0) return false;
    std::string out;
    share::AppendFrame(out, type, payload);
    return SendShare(fd_, out);
}

void ViewerLink::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

} // namespace pc
