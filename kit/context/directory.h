// Directory checks of the kit. CheckDirectory proves that a directory can be
// entered (it changes to it and back) and returns it with one trailing
// backslash; a directory that cannot be entered ends the program with exit
// code 6 through DirectoryChangeError.
#pragma once
#include <string>
#include <string_view>

namespace kit {

std::string CheckDirectory(std::string_view path);
// Shows the directory error to the caller and on the local screen, logs it
// and ends the program with exit code 6.
[[noreturn]] void DirectoryChangeError(std::string_view path);

} // namespace kit
