#include "platform/share/sharesocket.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pc {

std::string ShareRunDir() {
    if (const char* d = std::getenv("VEX_RUN_DIR"); d && *d) return d;
    struct stat st {};
    if (lstat(PackageRunDir, &st) == 0 && S_ISDIR(st.st_mode)) return PackageRunDir;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
    return program.substr(0, program.rfind('/')) + "/run";
}

bool PrepareShareRunDir(const std::string& dir, std::string& why) {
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

bool ShareRunDirTrusted(const std::string& dir, std::string& why, uid_t* owner) {
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "no door has made " + dir;
        return false;
    }
    if (geteuid() != 0 && (st.st_uid != geteuid() || (st.st_mode & 077) != 0)) {
        why = dir + " is not this user's private directory; not used";
        return false;
    }
    // Root watches the doors of any user, in a directory only that user
    // may change: one that others may write could hold anybody's socket.
    if (geteuid() == 0 && (st.st_mode & 022) != 0) {
        why = dir + " may be written by others; not used";
        return false;
    }
    if (owner) *owner = st.st_uid;
    return true;
}

bool ShareNodeNameValid(std::string_view node) {
    if (node.empty() || node.size() > 16) return false;
    return std::all_of(node.begin(), node.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-' || c == '_';
    });
}

std::string ShareSocketPath(const std::string& dir, std::string_view node) {
    return dir + "/node" + std::string(node) + ".sock";
}

std::vector<std::string> ShareNodesIn(const std::string& dir) {
    std::vector<std::string> nodes;
    DIR* d = opendir(dir.c_str());
    if (!d) return nodes;
    while (dirent* e = readdir(d)) {
        std::string_view name = e->d_name;
        constexpr std::string_view pre = "node", suf = ".sock";
        if (name.size() <= pre.size() + suf.size() || !name.starts_with(pre) ||
            !name.ends_with(suf))
            continue;
        std::string_view node = name.substr(pre.size(), name.size() - pre.size() - suf.size());
        if (ShareNodeNameValid(node)) nodes.emplace_back(node);
    }
    closedir(d);
    std::sort(nodes.begin(), nodes.end(), [](const std::string& a, const std::string& b) {
        bool na = a.find_first_not_of("0123456789") == std::string::npos;
        bool nb = b.find_first_not_of("0123456789") == std::string::npos;
        if (na && nb && a.size() != b.size()) return a.size() < b.size();
        return a < b;
    });
    return nodes;
}

int ConnectShare(const std::string& path) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

bool SendShare(int sock, std::string_view bytes, int fd) {
    bool first = true;
    while (!bytes.empty() || (first && fd >= 0)) {
        iovec iov{const_cast<char*>(bytes.data()), bytes.size()};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        if (first && fd >= 0) {
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
        }
        ssize_t n = sendmsg(sock, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{sock, POLLOUT, 0};
                poll(&p, 1, 1000);
                continue;
            }
            return false;
        }
        first = false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

ssize_t ReceiveShare(int sock, std::string& out, size_t max, int& fd) {
    fd = -1;
    std::string buf(max, '\0');
    iovec iov{buf.data(), buf.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = recvmsg(sock, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int got;
            std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            if (fd < 0)
                fd = got;
            else
                close(got); // one descriptor per message at most
        }
    }
    if (n > 0) out.append(buf.data(), size_t(n));
    return n;
}

bool SharePeer(int sock, uid_t& uid, pid_t& pid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    uid = cred.uid;
    pid = cred.pid;
    return true;
}

} // namespace pc
