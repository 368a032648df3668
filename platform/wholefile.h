// Files that several processes read and write whole (the nodes of a BBS
// sharing one door directory). A reader gets either the old content or the
// new one, never a half-written file: ReplaceWholeFile writes a complete new
// file next to the old one and renames it over the old one. Writers that
// change what they read take a FileLock (filelock.h) around the two.
//
// Paths are host paths (HostPath in dos.h gives one for a DOS path).
#pragma once
#include <cstddef>
#include <string>

namespace pc {

// Reads the first size bytes of the file into data. False, with data left
// as it was, when the file is missing, cannot be read or is shorter.
bool ReadWholeFile(const std::string& path, void* data, size_t size);

// Replaces the file with the size bytes at data, creating it when missing:
// a temporary file in the same directory (a dot, the file's name and a
// unique ending) is written, flushed to disk and given the permission bits
// of the old file (of a new file: 0666 less the umask), then renamed over
// the file, and the directory is flushed as well. False when the file could
// not be replaced; the old file is as it was then and no temporary file is
// left behind.
bool ReplaceWholeFile(const std::string& path, const void* data, size_t size);

} // namespace pc
