// The exclusive lock that lets one writer at a time change a file that
// several processes share: a POSIX record lock on a lock file of its own
// (created when missing), which also holds between machines sharing the
// directory over NFS. The lock goes when its FileLock is unlocked or
// destroyed, and with the process when it ends.
//
// Record locks belong to the process, not to the FileLock: a process that
// takes the same lock file twice does not wait for itself, and the first
// Unlock releases both.
#pragma once
#include <functional>
#include <string>

namespace pc {

class FileLock {
  public:
    FileLock() = default; // holds nothing
    ~FileLock() { Unlock(); }
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return fd_ >= 0 && !busy_; }
    // Another process kept the lock for as long as LockFileWithin waited.
    bool Busy() const { return busy_; }
    void Unlock();

  private:
    friend FileLock LockFile(const std::string& path);
    friend FileLock LockFileWithin(const std::string& path, int maxMs,
                                   const std::function<void()>& eachStep);
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
    bool busy_ = false;
};

// Takes the exclusive lock on the lock file path (a host path), waiting as
// long as another process holds it. The FileLock holds nothing when the file
// cannot be opened or created, or its file system gives no record locks.
FileLock LockFile(const std::string& path);

// Takes the lock as LockFile does, but waits at most maxMs milliseconds on
// the platform clock (0: one try). While another process holds it, every
// step of the wait runs eachStep (when given; it may end the program, which
// lets go of everything) and then sleeps a short while in the idle wait, so
// the program keeps watching its caller. When the time is up the FileLock
// holds nothing and says Busy.
FileLock LockFileWithin(const std::string& path, int maxMs, const std::function<void()>& eachStep);

// The longest pause between two tries of LockFileWithin; the first pauses
// are shorter (1, 2, 4 ... milliseconds).
constexpr int LockRetryMs = 50;

} // namespace pc
