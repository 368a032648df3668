#include "launcher/textfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace launcher {

bool ReadTextFile(const std::string& path, std::string& text, std::string& reason) {
    // Plain stdio: a read error (a directory, an I/O error) is an answer
    // with its errno, never an exception.
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        reason = std::strerror(errno ? errno : EIO);
        return false;
    }
    std::string bytes;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
    const int err = std::ferror(f) ? (errno ? errno : EIO) : 0;
    std::fclose(f);
    if (err) {
        reason = std::strerror(err);
        return false;
    }
    text = std::move(bytes);
    return true;
}

} // namespace launcher
