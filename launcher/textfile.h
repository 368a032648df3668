// Reading the host's small text files (the drop file, the setting) whole,
// and finding a file by its name in any case.
#pragma once
#include <string>

namespace launcher {

// The file's bytes; false, with reason set ("No such file or directory"),
// when it cannot be read.
bool ReadTextFile(const std::string& path, std::string& text, std::string& reason);

// The file a name stands for: path as given when it is there, else the
// entry of its directory whose name is the same without regard to case
// (the first of them in the order of their bytes); path itself when there
// is neither.
std::string ExistingCase(const std::string& path);

} // namespace launcher
