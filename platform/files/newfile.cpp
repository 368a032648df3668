#include "platform/files/newfile.h"

#include "platform/files/fileparts.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

namespace {

using files::DirectoryOf;
using files::NameOf;
using files::UmaskedMode;
using files::WriteAll;

// Gives the finished temporary file the name, never over another file. A
// hard link does that on every file system that has them; where there are
// none, the kernel's rename that refuses to replace, and as the last resort
// a look before a plain rename.
bool TakeName(const std::string& temp, const std::string& path) {
    if (link(temp.c_str(), path.c_str()) == 0) {
        unlink(temp.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

bool CreateNewFile(const std::string& path, const void* data, size_t size) {
    const std::string dir = DirectoryOf(path);
    std::string temp = dir + "/." + NameOf(path) + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fchmod(fd, UmaskedMode()) == 0 &&
              WriteAll(fd, static_cast<const char*>(data), size) && fsync(fd) == 0;
    int err = errno;
    ok = close(fd) == 0 && ok;
    if (ok && !TakeName(temp, path)) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = err;
        return false;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

bool CreateFlagFile(const std::string& path, std::string_view content) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, content.data(), content.size());
    int err = errno;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(path.c_str());
        errno = err;
    }
    return ok;
}

} // namespace pc
