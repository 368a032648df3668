#include "launcher/textfile.h"

#include "platform/runtime/nocase.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

std::string ExistingCase(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path given(path);
    if (fs::exists(fs::symlink_status(given, ec)) || !given.has_filename()) return path;
    const std::string name = given.filename().string();
    const fs::path dir = given.has_parent_path() ? given.parent_path() : fs::path(".");
    // The first of the names in another case, in the order of their bytes,
    // so that the same directory always gives the same file.
    std::string found;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string other = entry.path().filename().string();
        if (pc::EqualNoCase(other, name) && (found.empty() || other < found)) found = other;
    }
    return found.empty() ? path : (given.parent_path() / found).string();
}

} // namespace launcher
