#include "platform/files/filelock.h"

#include "platform/files/wholefile.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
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

Try Outcome(int result, int err) {
    if (result == 0) return Try::Taken;
    return err == EAGAIN || err == EACCES || err == EINTR || err == EDEADLK ? Try::Busy
                                                                            : Try::NoLocks;
}

// One try for the exclusive lock on the whole file, without waiting.
Try TryLock(int fd) {
    struct flock fl = WholeFile();
    int r;
    do r = fcntl(fd, F_SETLK, &fl);
    while (r != 0 && errno == EINTR);
    return Outcome(r, errno);
}

// The signal that ends one slice of a wait in the kernel; its handler does
// nothing, and it is installed without SA_RESTART so that the wait returns.
int SliceSignal() {
    static const int signo = [] {
        const int s = SIGRTMIN + 2;
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        sigemptyset(&sa.sa_mask);
        sigaction(s, &sa, nullptr);
        return s;
    }();
    return signo;
}

// Waits in the kernel for the lock at most about ms milliseconds. A timer
// interrupts the wait; it repeats, so a signal that came just before the
// wait began cannot leave the program blocked.
Try WaitForLockWithin(int fd, int ms) {
    static timer_t timer;
    static bool haveTimer = [] {
        struct sigevent ev {};
        ev.sigev_notify = SIGEV_SIGNAL;
        ev.sigev_signo = SliceSignal();
        return timer_create(CLOCK_MONOTONIC, &ev, &timer) == 0;
    }();
    if (!haveTimer) {
        IdleSleep(ms);
        return TryLock(fd);
    }
    const long ns = std::max(1, ms) * 1000000L;
    struct itimerspec slice {};
    slice.it_value = {ns / 1000000000L, ns % 1000000000L};
    slice.it_interval = slice.it_value;
    timer_settime(timer, 0, &slice, nullptr);
    struct flock fl = WholeFile();
    const int r = fcntl(fd, F_SETLKW, &fl);
    const int err = errno;
    const struct itimerspec off {};
    timer_settime(timer, 0, &off, nullptr);
    errno = err;
    return Outcome(r, err);
}

// The lock file, opened for writing (record locks need it) as the
// whole-file functions open files: through trusted links, a regular file,
// never blocking in open(). -1 with errno when it cannot be.
int OpenLockFile(const std::string& path) {
    std::string target;
    if (!TrustedTarget(path, target)) return -1;
    int fd = open(target.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : ErrNotRegularFile;
        return -1;
    }
    return fd;
}

} // namespace

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(other.fd_), busy_(other.busy_), error_(other.error_) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Unlock();
        fd_ = other.fd_;
        busy_ = other.busy_;
        error_ = other.error_;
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
    FileLock lock(OpenLockFile(path));
    if (lock.fd_ < 0) {
        lock.error_ = errno;
    } else if (!WaitForLock(lock.fd_)) {
        lock.error_ = errno;
        lock.Unlock();
    }
    return lock;
}

FileLock LockFileWithin(const std::string& path, int maxMs, const std::function<void()>& eachStep) {
    // The descriptor belongs to the FileLock from the start, so a step that
    // ends the program closes it on the way out.
    FileLock lock(OpenLockFile(path));
    if (lock.fd_ < 0) {
        lock.error_ = errno;
        return lock;
    }
    const int64_t start = TheClock().MonotonicMs();
    Try state = TryLock(lock.fd_);
    for (;;) {
        if (state == Try::Taken) return lock;
        if (state == Try::NoLocks) {
            lock.error_ = errno;
            lock.Unlock();
            return lock;
        }
        const int64_t waited = TheClock().MonotonicMs() - start;
        if (waited >= maxMs) {
            lock.Unlock();
            lock.busy_ = true;
            return lock;
        }
        if (eachStep) eachStep();
        const int slice = static_cast<int>(std::min<int64_t>(LockSliceMs, maxMs - waited));
        if (TheClock().IsFake()) {
            // A test's clock: the wait passes on it instead of in the kernel.
            IdleSleep(slice);
            state = TryLock(lock.fd_);
            continue;
        }
        Idle(0); // what is queued for the caller and the sysop goes out first
        state = WaitForLockWithin(lock.fd_, slice);
    }
}

} // namespace pc
