// vexad's command line. The program takes no parameters: it always shows
// its picture. The one exceptions are --help and --version, which print
// their text and end at once, before any display, font or window is
// touched. Every other argument is ignored.
#pragma once
#include <string>

namespace vexad {

inline constexpr const char* kVersion = "1.0";

enum class Request { Run, Help, Version };

// The first of --help and --version among the arguments, else Run.
Request ReadCommandLine(int argc, const char* const* argv);

// The texts for standard output, each ending with a newline.
std::string HelpText();
std::string VersionText();

} // namespace vexad
