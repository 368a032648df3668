#include "console/twodigits.h"

namespace console {

std::string TwoDigits(std::string_view text) {
    std::string result(text);
    while (result.size() < 2) result.insert(result.begin(), '0');
    return result;
}

} // namespace console
