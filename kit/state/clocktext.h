// Today's date and the time of day as the kit shows and logs them, asked
// from DOS (interrupt 21h functions 2Ah and 2Ch), so they follow the
// platform clock.
#pragma once
#include <string>

namespace kit {

std::string DateText();    // MM-DD-YY
std::string TimeText();    // hh:mm:ss
std::string LogTimeText(); // hh:mm:ss.cc

} // namespace kit
