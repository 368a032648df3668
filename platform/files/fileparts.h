// The small pieces the file modules of this library share: a path's
// directory and name, the umask's mode for a new file, and a write of all
// of a buffer.
#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace pc::files {

// The directory of path ("." for a bare name, "/" for one in the root).
std::string DirectoryOf(const std::string& path);
// The last part of path.
std::string NameOf(const std::string& path);
// 0666 less the umask: the mode of a new file.
mode_t UmaskedMode();
// Writes all size bytes (a write of none counts as a full disk); false, with
// errno saying why, when that fails.
bool WriteAll(int fd, const char* data, size_t size);

} // namespace pc::files
