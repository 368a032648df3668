// The visible text page as text for an ordinary terminal: UTF-8 with SGR
// colours, one line per row, blanks at the end of a row dropped.
#pragma once
#include <string>

namespace pc {

// The rows above the cursor's row: what a program leaves on the console
// when it ends (its closing lines, its last report).
std::string PageAboveCursorAsText();
// Rows first..last-1 (0-based) of the visible page.
std::string PageRowsAsText(int first, int last);

// Closing lines that a later screen clear must not take from the terminal
// left behind: rows first (0-based) up to the cursor's row are kept now and
// come back, before the rows above the cursor at the end, when the program
// gives the terminal back.
void KeepRowsForTerminalLeftBehind(int first);
std::string TakeKeptRows();

} // namespace pc
