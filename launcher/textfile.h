// Reading the host's small text files (the drop file, the setting) whole.
#pragma once
#include <string>

namespace launcher {

// The file's bytes; false, with reason set ("No such file or directory"),
// when it cannot be read.
bool ReadTextFile(const std::string& path, std::string& text, std::string& reason);

} // namespace launcher
