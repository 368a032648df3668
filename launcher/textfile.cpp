#include "launcher/textfile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace launcher {

bool ReadTextFile(const std::string& path, std::string& text, std::string& reason) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (in) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.bad()) return true;
    }
    reason = std::strerror(errno ? errno : EIO);
    return false;
}

} // namespace launcher
