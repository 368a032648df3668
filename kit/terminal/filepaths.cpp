#include "kit/terminal/supervision.h"

#include "platform/runtime/dos.h"

namespace kit {

bool FileExists(std::string_view path) {
    pc::SearchRec found;
    pc::FindFirst(path.substr(0, 79), pc::faAnyFile, found);
    return pc::DosError == 0;
}

std::string AddBackslash(std::string_view path) {
    std::string result(path);
    if (!result.empty() && result.back() != '\\') result += '\\';
    return result;
}

} // namespace kit
