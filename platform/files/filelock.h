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
    // The lock could not be taken at all: the lock file could not be opened
    // or made (a directory, a link that points nowhere it may create,
    // another user's file) or its file system gives no record locks
    // (ENOLCK, as from an NFS client whose lock service is gone). Error()
    // is the errno of it.
    bool Failed() const { return error_ != 0; }
    int Error() const { return error_; }
    void Unlock();

  private:
    friend FileLock LockFile(const std::string& path);
    friend FileLock LockFileWithin(const std::string& path, int maxMs,
                                   const std::function<void()>& eachStep);
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
    bool busy_ = false;
    int error_ = 0;
};

// Takes the exclusive lock on the lock file path (a host path), waiting as
// long as another process holds it. The FileLock holds nothing and says
// Failed when the file cannot be opened or created, or its file system gives
// no record locks.
FileLock LockFile(const std::string& path);

// Takes the lock as LockFile does, but waits at most maxMs milliseconds on
// the platform clock (0: one try). The wait is the kernel's: the lock passes
// to a waiter the moment its holder lets go. It is cut into slices of at
// most LockSliceMs; before each, pending output and the sysop's screen are
// brought up to date and eachStep runs (when given; it may end the program,
// which lets go of everything), so the program keeps watching its caller.
// When the time is up the FileLock holds nothing and says Busy. The lock
// file is opened as the whole-file functions open files (wholefile.h): a
// regular file only, never blocking, through trusted links only.
FileLock LockFileWithin(const std::string& path, int maxMs, const std::function<void()>& eachStep);

// The longest slice of LockFileWithin's wait between two steps.
constexpr int LockSliceMs = 50;

} // namespace pc
