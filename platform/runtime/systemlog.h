// The system log, for what the sysop must learn when no screen shows it: a
// door that could not share its console, a program that could not start.
// Each message is one line with the program's name in front.
#pragma once
#include <string_view>

namespace pc {

enum class LogLevel { Notice, Warning, Error };

void SystemLog(LogLevel level, std::string_view message);

} // namespace pc
