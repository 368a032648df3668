// Files that several processes read and write whole (the nodes of a BBS
// sharing one door directory). A reader gets either the old content or the
// new one, never a half-written file: ReplaceWholeFile writes a complete new
// file next to the old one and renames it over the old one. Writers that
// change what they read take a FileLock (filelock.h) around the two.
//
// A replacement keeps what the sysop set up: the owner, group and mode of
// the file it replaces, and a symbolic link (the file it points to is the
// one replaced). Where no new file can take the old one's place (a
// directory the program may not write, an owner it may not give), a file
// that can be written is written in place instead: the whole content at
// once, then flushed to disk.
//
// Only regular files are read or replaced: a device, FIFO, socket or
// directory under the file's name (or at the end of its links) is refused
// and never opened so that the program could block. A program run as root
// follows only the links that root or the owner of the link's directory
// made (the kernel's rule for protected links), so whoever may write the
// directory cannot point a save of root's at another file.
//
// Paths are host paths (HostPath in dos.h gives one for a DOS path).
#pragma once
#include <cstddef>
#include <string>

namespace pc {

// errno values of refused names, beyond the system's own numbers.
constexpr int ErrNotRegularFile = 0x4000; // a device, FIFO or socket
constexpr int ErrLinkNotTrusted = 0x4001; // a link root may not follow

// What went wrong, in lower case: the system's text of an errno value, or
// the text of one of the two above.
std::string FileErrorText(int err);

// The file path finally names through its symbolic links (a link that
// points nowhere gives the name it points to). False, errno
// ErrLinkNotTrusted, at a link that a program run as root may not follow.
bool TrustedTarget(const std::string& path, std::string& target);

// Reads the first size bytes of the file into data. False, with data left
// as it was, when the file is missing, cannot be read or is shorter. With
// exact given, it tells whether the file holds exactly size bytes.
bool ReadWholeFile(const std::string& path, void* data, size_t size, bool* exact = nullptr);

// Replaces the file with the size bytes at data, creating it when missing
// (0666 less the umask): a temporary file in the same directory (a dot, the
// file's name and a unique ending) is written, flushed to disk and given the
// owner, group and permission bits of the old file, then renamed over the
// file, and the directory is flushed as well. A file without write
// permission for the program is not replaced.
// False, with errno saying why, when the file could not be replaced; the
// old file is as it was then and no temporary file is left behind (in
// place, a failed write can leave the file cut short).
bool ReplaceWholeFile(const std::string& path, const void* data, size_t size);

// Removes the temporary files that replacements of path left behind when
// their process was killed half-way. Only the holder of the writers' lock
// may call it: another writer's temporary file is never in use then.
// Returns how many it removed.
int RemoveLeftoverTemporaries(const std::string& path);

} // namespace pc
