// sync_file_range is a GNU extension.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "platform/files/sharedfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace pc {

bool SharedFile::OpenToRead(const std::string& path) {
    Close();
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) error_ = errno;
    return fd_ >= 0;
}

bool SharedFile::OpenToWrite(const std::string& path, const std::string& like) {
    Close();
    created_ = false;
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ >= 0) return true;
    if (errno != ENOENT) {
        error_ = errno;
        return false;
    }
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = errno;
        // Another writer made it in between (a writer without the lock).
        if (errno == EEXIST) return OpenToWrite(path, like);
        return false;
    }
    created_ = true;
    struct stat model {};
    if (!like.empty() && stat(like.c_str(), &model) == 0) {
        // As far as this user may give them: the owner, else the group.
        const bool given =
            fchown(fd_, model.st_uid, model.st_gid) == 0 || fchown(fd_, -1, model.st_gid) == 0;
        const bool moded = fchmod(fd_, model.st_mode & 07777) == 0;
        (void)given, (void)moded; // the new file is usable for this user either way
    }
    return true;
}

int64_t SharedFile::Size() {
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        error_ = errno;
        return -1;
    }
    return st.st_size;
}

int64_t SharedFile::ReadAt(int64_t offset, void* data, size_t size) {
    char* at = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd_, at + done, size - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = errno;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool SharedFile::WriteAt(int64_t offset, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd_, at + done, size - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SharedFile::Sync() {
    if (fdatasync(fd_) == 0) return true;
    error_ = errno;
    return false;
}

bool SharedFile::OnNetwork() {
    struct statfs fs {};
    if (fstatfs(fd_, &fs) != 0) return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == NfsMagic || type == SmbMagic || type == CifsMagic || type == Smb2Magic;
}

void SharedFile::StartWriteback() {
    // On a network file system the other machines see the data once the
    // server has it, so there it is waited for.
    if (OnNetwork()) {
        Sync();
        return;
    }
    sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool SharedFile::Truncate(int64_t size) {
    if (ftruncate(fd_, size) == 0) return true;
    error_ = errno;
    return false;
}

void SharedFile::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

} // namespace pc
