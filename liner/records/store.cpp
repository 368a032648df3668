// Saving the wall. Several nodes share one vexline.dat, so a save never
// writes the copy in memory over the file: it takes an exclusive POSIX
// record lock on vexline.lck next to the file (which also holds between
// machines sharing the door directory over NFS), reads the file again,
// applies its change to what is on disk at that moment, and replaces the
// file with a complete new one (temporary file in the same directory,
// fsync, rename). Readers open either the old file or the new one, never a
// half-written one.
#include "liner/records/doorfiles.h"
#include "liner/records/linerstore.h"

#include "kit/state/doorstate.h"
#include "platform/dos.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace liner {

LinerStoreRecord LinerStore;

void ScrollSlots(LinerStoreRecord& store) {
    for (int k = 0; k < SlotCount - 1; ++k) {
        store.Names[k] = store.Names[k + 1];
        store.Lines[k] = store.Lines[k + 1];
        store.Colors[k] = store.Colors[k + 1];
    }
    store.Names[SlotCount - 1] = "";
    store.Lines[SlotCount - 1] = "";
    store.Colors[SlotCount - 1] = "";
}

int FirstFreeSlot(const LinerStoreRecord& store) {
    for (int k = 0; k < SlotCount; ++k)
        if (store.Names[k].empty()) return k + 1;
    return 0;
}

int PlaceEntry(LinerStoreRecord& store, const pc::PString<25>& name, const pc::PString<65>& line,
               const pc::PString<255>& colors) {
    int slot = FirstFreeSlot(store);
    if (slot == 0) {
        ScrollSlots(store);
        slot = SlotCount;
    }
    store.Names[slot - 1] = name;
    store.Lines[slot - 1] = line;
    store.Colors[slot - 1] = colors;
    return slot;
}

namespace {

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Reads one whole record; false when the file is missing or shorter.
bool ReadWhole(const std::string& path, LinerStoreRecord& store) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    LinerStoreRecord fresh;
    size_t done = 0;
    auto* bytes = reinterpret_cast<char*>(&fresh);
    while (done < sizeof fresh) {
        ssize_t n = read(fd, bytes + done, sizeof fresh - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (done != sizeof fresh) return false;
    store = fresh;
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

mode_t NewFileMode(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Replaces the file with the record: a temporary file in the same
// directory, flushed to disk, renamed over the old one.
bool ReplaceWhole(const std::string& path, const LinerStoreRecord& store) {
    const std::string dir = DirectoryOf(path);
    std::string temp = dir + "/.vexline.dat.XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok =
        fchmod(fd, NewFileMode(path)) == 0 && WriteAll(fd, &store, sizeof store) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

// The exclusive lock on the lock file, waiting for it; -1 when the file
// system cannot give one. The lock
// goes with the descriptor when it is closed (or the process dies).
int LockStore(const std::string& lockPath) {
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    while (fcntl(fd, F_SETLKW, &fl) == -1) {
        if (errno == EINTR) continue;
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void SaveStore(StoreChange change, int16_t* newSlot) {
    const std::string path = pc::HostPath(StorePath());
    // A file system without record locks still gets the re-read and the
    // whole-file replacement.
    const int lock = LockStore(pc::HostPath(kit::DoorState.ProgramDir.str() + StoreLockName));

    LinerStoreRecord next;
    if (!ReadWhole(path, next)) next = LinerStore;
    switch (change) {
    case StoreChange::Rewrite: break;
    case StoreChange::ScrollIfFull:
        if (FirstFreeSlot(next) == 0) ScrollSlots(next);
        break;
    case StoreChange::AddEntry: {
        if (newSlot == nullptr) break;
        const int k = *newSlot - 1;
        if (k < 0 || k >= SlotCount) break;
        *newSlot = static_cast<int16_t>(
            PlaceEntry(next, LinerStore.Names[k], LinerStore.Lines[k], LinerStore.Colors[k]));
        break;
    }
    }
    ReplaceWhole(path, next);
    LinerStore = next;
    if (lock >= 0) close(lock);
}

} // namespace liner
