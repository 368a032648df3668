#include "platform/filelock.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pc {

namespace {

// Waits for the exclusive lock on the whole file; false when the file
// system cannot give one.
bool WaitForLock(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    while (fcntl(fd, F_SETLKW, &fl) == -1)
        if (errno != EINTR) return false;
    return true;
}

} // namespace

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Unlock();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void FileLock::Unlock() {
    if (fd_ < 0) return;
    close(fd_); // closing the descriptor releases the lock
    fd_ = -1;
}

FileLock LockFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return {};
    if (!WaitForLock(fd)) {
        close(fd);
        return {};
    }
    return FileLock(fd);
}

} // namespace pc
