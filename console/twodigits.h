// Numbers shown in two columns, as the status pages show dates and times.
#pragma once
#include <string>
#include <string_view>

namespace console {

// "" gives "00", one character gets a leading "0", two characters stay as
// they are. A longer text is returned unchanged; the caller cuts it.
std::string TwoDigits(std::string_view text);

} // namespace console
