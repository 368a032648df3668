#include "launcher/hostos.h"

#include "platform/share/sharesocket.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace launcher {

namespace {

class RealDescriptors : public Descriptors {
  public:
    bool IsOpen(int fd) const override { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }
    std::string Target(int fd) const override {
        char buf[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return {};
        return std::string(buf, static_cast<size_t>(n));
    }
    bool SameFile(int a, int b) const override {
        struct stat sa {
        }, sb{};
        if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
};

class RealReporting : public Reporting {
  public:
    void StandardError(const std::string& text) override {
        (void)!write(STDERR_FILENO, text.data(), text.size());
    }
    void SystemLog(const std::string& text) override {
        openlog("vexline-launch", LOG_PID, LOG_USER);
        syslog(LOG_ERR, "%s", text.c_str());
        closelog();
    }
    void Write(int fd, const std::string& text) override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        size_t at = 0;
        while (at < text.size() && std::chrono::steady_clock::now() < deadline) {
            ssize_t put = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && errno == ENOTSOCK) {
                signal(SIGPIPE, SIG_IGN);
                put = write(fd, text.data() + at, text.size() - at);
            }
            if (put > 0) {
                at += static_cast<size_t>(put);
            } else if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 100);
            } else {
                return;
            }
        }
    }
    void Pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

} // namespace

const Descriptors& ProcessDescriptors() {
    static const RealDescriptors real;
    return real;
}

Reporting& ProcessReporting() {
    static RealReporting real;
    return real;
}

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
        struct stat held {
        }, named{};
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
    return pc::PrepareShareRunDir(dir, why); // the same rule as the share's run directory
}

std::string NewDirectory(const std::string& parent, const std::string& prefix, std::string& why) {
    std::string name = parent + "/" + prefix + "XXXXXX";
    if (!mkdtemp(name.data())) {
        why = "cannot make a directory in " + parent + ": " + std::strerror(errno);
        return {};
    }
    return name;
}

std::vector<std::string> ProcessEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    return env;
}

std::string OwnDirectory() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string s(buf, static_cast<size_t>(n));
    return s.substr(0, s.rfind('/'));
}

} // namespace launcher
