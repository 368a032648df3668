#include "platform/runtime/systemlog.h"

#include <string>
#include <syslog.h>

namespace pc {

void SystemLog(LogLevel level, std::string_view message) {
    const int priority = level == LogLevel::Error     ? LOG_ERR
                         : level == LogLevel::Warning ? LOG_WARNING
                                                      : LOG_NOTICE;
    const std::string text(message);
    syslog(LOG_DAEMON | priority, "vexline: %s", text.c_str());
}

} // namespace pc
