#include "platform/files/privatefile.h"

#include "platform/files/fileparts.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pc {

namespace {

using files::DirectoryOf;

// A file this program left behind: a plain file of this user with no other
// name. Anything else is not ours to remove.
bool IsOurLeftover(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

} // namespace

bool CreatePrivate(FileRec& f, uint32_t recSize) {
    if (f.fd >= 0) Close(f);
    const std::string path = HostPath(f.name);
    if (IsOurLeftover(path)) unlink(path.c_str());
    const int fd =
        open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    // The mode asked for at creation passes through the umask; 0600 is
    // what it must be whatever that lets through.
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        close(fd);
        unlink(path.c_str());
        return false;
    }
    f.fd = fd;
    f.mode = fmInOut;
    f.recSize = recSize ? recSize : 1;
    return true;
}

int64_t FreeSpaceFor(std::string_view dosName) {
    struct statvfs vs {};
    if (statvfs(DirectoryOf(HostPath(dosName)).c_str(), &vs) != 0) return -1;
    return int64_t(vs.f_bavail) * int64_t(vs.f_frsize);
}

} // namespace pc
