// The visible text page as text for an ordinary terminal: UTF-8 with SGR
// colours, one line per row, blanks at the end of a row dropped.
#pragma once
#include <string>

namespace pc {

// The rows above the cursor's row: what a program leaves on the console
// when it ends (its closing lines, its last report).
std::string PageAboveCursorAsText();

} // namespace pc
