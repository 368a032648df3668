#include "platform/files/filelock.h"

#include "platform/pc/clock.h"
#include "platform/pc/idle.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pc {

namespace {

// The exclusive lock on the whole file.
struct flock WholeFile() {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return fl;
}

// Waits for the exclusive lock on the whole file; false when the file
// system cannot give one.
bool WaitForLock(int fd) {
    struct flock fl = WholeFile();
    while (fcntl(fd, F_SETLKW, &fl) == -1)
        if (errno != EINTR) return false;
    return true;
}

enum class Try { Taken, Busy, NoLocks };

// One try for the exclusive lock on the whole file, without waiting.
Try TryLock(int fd) {
    struct flock fl = WholeFile();
    for (;;) {
        if (fcntl(fd, F_SETLK, &fl) == 0) return Try::Taken;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EACCES ? Try::Busy : Try::NoLocks;
    }
}

int OpenLockFile(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

} // namespace

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), busy_(other.busy_) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Unlock();
        fd_ = other.fd_;
        busy_ = other.busy_;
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
    int fd = OpenLockFile(path);
    if (fd < 0) return {};
    if (!WaitForLock(fd)) {
        close(fd);
        return {};
    }
    return FileLock(fd);
}

FileLock LockFileWithin(const std::string& path, int maxMs, const std::function<void()>& eachStep) {
    // The descriptor belongs to the FileLock from the start, so a step that
    // ends the program closes it on the way out.
    FileLock lock(OpenLockFile(path));
    if (lock.fd_ < 0) return {};
    const int64_t start = TheClock().MonotonicMs();
    int pause = 1; // a save holds the lock for a few milliseconds: short pauses first
    for (;;) {
        switch (TryLock(lock.fd_)) {
        case Try::Taken: return lock;
        case Try::NoLocks: lock.Unlock(); return lock;
        case Try::Busy: break;
        }
        const int64_t waited = TheClock().MonotonicMs() - start;
        if (waited >= maxMs) {
            lock.Unlock();
            lock.busy_ = true;
            return lock;
        }
        if (eachStep) eachStep();
        IdleSleep(static_cast<int>(std::min<int64_t>(pause, maxMs - waited)));
        pause = std::min(pause * 2, LockRetryMs);
    }
}

} // namespace pc
