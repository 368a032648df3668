#include "platform/files/wholefile.h"

#include "platform/files/fileparts.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

namespace {

using files::DirectoryOf;
using files::NameOf;
using files::UmaskedMode;
using files::WriteAll;

constexpr int MostLinks = 40; // as the kernel follows them

bool RunAsRoot() {
    return geteuid() == 0;
}

// Whether the program may follow the link at path (lstat gave st): any
// link of its own user's, and for root only the links of root or of the
// owner of the directory they stand in.
bool MayFollow(const std::string& path, const struct stat& st) {
    if (!RunAsRoot() || st.st_uid == 0) return true;
    struct stat dir {};
    return stat(DirectoryOf(path).c_str(), &dir) == 0 && dir.st_uid == st.st_uid;
}

// The file a path finally names, through any symbolic links; a link that
// points nowhere gives the name it points to, which the save then creates.
// False, errno ErrLinkNotTrusted, at a link the program may not follow.
bool FinalTarget(const std::string& path, std::string& target) {
    std::string at = path;
    for (int hop = 0; hop < MostLinks; ++hop) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (!MayFollow(at, st)) {
            errno = ErrLinkNotTrusted;
            return false;
        }
        char to[PATH_MAX];
        ssize_t n = readlink(at.c_str(), to, sizeof to - 1);
        if (n <= 0) break;
        std::string next(to, static_cast<size_t>(n));
        at = next[0] == '/' ? next : DirectoryOf(at) + "/" + next;
    }
    target = at;
    return true;
}

// False, with errno saying why, for anything but a regular file.
bool IsRegular(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return true;
    errno = S_ISDIR(st.st_mode) ? EISDIR : ErrNotRegularFile;
    return false;
}

// Opens the regular file target (no links left) without ever blocking in
// open(): a FIFO or device is refused once it is open, before any read.
int OpenRegular(const std::string& target, int flags) {
    int fd = open(target.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !IsRegular(st)) {
        const int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    // Reads and writes of a regular file never wait, whatever O_NONBLOCK
    // says; it is left as it is.
    return fd;
}

// The temporary files of path: a dot, the name, a dot and six characters.
std::string TempPrefix(const std::string& name) {
    return "." + name + ".";
}
constexpr size_t TempUniqueLength = 6;

// The mkostemp pattern of the temporary file that replaces path.
std::string TempPattern(const std::string& path) {
    return DirectoryOf(path) + "/" + TempPrefix(NameOf(path)) + std::string(TempUniqueLength, 'X');
}

bool IsTempOf(const std::string& entry, const std::string& name) {
    const std::string prefix = TempPrefix(name);
    if (entry.size() != prefix.size() + TempUniqueLength) return false;
    if (entry.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool ReadAll(int fd, char* data, size_t size) {
    while (size > 0) {
        ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable.
void SyncDirectory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The file is its own replacement: the whole content over the old one,
// cut to its length and flushed. Owner, mode and links stay as they are.
bool WriteInPlace(const std::string& path, const void* data, size_t size) {
    int fd = OpenRegular(path, O_WRONLY);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, static_cast<const char*>(data), size) &&
              ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0;
    int err = errno;
    ok = close(fd) == 0 && ok;
    if (!ok) errno = err;
    return ok;
}

// Gives the new file the owner and group of the old one; false when the
// program may not.
bool TakeOwner(int fd, const struct stat& old) {
    struct stat now {};
    if (fstat(fd, &now) != 0) return false;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return true;
    return fchown(fd, old.st_uid, old.st_gid) == 0;
}

} // namespace

std::string FileErrorText(int err) {
    if (err == ErrNotRegularFile) return "not a regular file";
    if (err == ErrLinkNotTrusted) return "a link of another user's";
    std::string text = std::strerror(err);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

bool TrustedTarget(const std::string& path, std::string& target) {
    return FinalTarget(path, target);
}

bool ReadWholeFile(const std::string& path, void* data, size_t size, bool* exact) {
    std::string target;
    if (!FinalTarget(path, target)) return false;
    int fd = OpenRegular(target, O_RDONLY);
    if (fd < 0) return false;
    auto fresh = std::make_unique<char[]>(size);
    bool ok = ReadAll(fd, fresh.get(), size);
    struct stat st {};
    if (exact) *exact = ok && fstat(fd, &st) == 0 && st.st_size == static_cast<off_t>(size);
    close(fd);
    if (ok) std::memcpy(data, fresh.get(), size);
    return ok;
}

bool ReplaceWholeFile(const std::string& path, const void* data, size_t size) {
    std::string target;
    if (!FinalTarget(path, target)) return false;
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !IsRegular(old)) return false;
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;

    std::string temp = TempPattern(target);
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (exists && (err == EACCES || err == EPERM)) return WriteInPlace(target, data, size);
        errno = err;
        return false;
    }
    if (exists && !TakeOwner(fd, old)) {
        close(fd);
        unlink(temp.c_str());
        return WriteInPlace(target, data, size);
    }
    bool ok = fchmod(fd, exists ? old.st_mode & 07777 : UmaskedMode()) == 0 &&
              WriteAll(fd, static_cast<const char*>(data), size) && fsync(fd) == 0;
    int err = errno;
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = err;
        return false;
    }
    SyncDirectory(DirectoryOf(target));
    return true;
}

int RemoveLeftoverTemporaries(const std::string& path) {
    std::string target;
    if (!FinalTarget(path, target)) return 0;
    const std::string dir = DirectoryOf(target), name = NameOf(target);
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return 0;
    int removed = 0;
    while (const dirent* e = readdir(d)) {
        if (!IsTempOf(e->d_name, name)) continue;
        struct stat st {};
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (unlinkat(dirfd(d), e->d_name, 0) == 0) ++removed;
    }
    closedir(d);
    return removed;
}

} // namespace pc
