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

    bool Held() const { return fd_ >= 0; }
    void Unlock();

  private:
    friend FileLock LockFile(const std::string& path);
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Takes the exclusive lock on the lock file path (a host path), waiting as
// long as another process holds it. The FileLock holds nothing when the file
// cannot be opened or created, or its file system gives no record locks.
FileLock LockFile(const std::string& path);

} // namespace pc
