// The caller's pages of the wall's history, opened with H from the main
// menu: 13 lines a page, newest first, each with the date it was saved;
// PgUp and PgDn (or N and P) turn a page, Up and Down move a line, Home and End go to
// the newest and the oldest, Esc goes back to the wall. A line the sysop
// removed is not shown. A caller with ANSI gets the page in columns and
// colours; a plain caller gets plain lines, one after the other.
#pragma once
#include <cstddef>

namespace liner {

// Runs the pager until Esc (or a sysop's restart); the main screen is then
// drawn anew.
void ShowHistory();

constexpr size_t PagerRows = 13;
// The key that opens it from the main menu (either case).
constexpr char HistoryKey = 'h';

constexpr const char* PagerTitle = "THE WALL'S HISTORY";
constexpr const char* PagerHint =
    "PgUp/PgDn or N/P a page \xF9 Up/Down a line \xF9 Home/End \xF9 Esc back to the wall";
constexpr const char* PagerPlainHint =
    "N next page, P previous page, Home, End, Esc back to the wall";
constexpr const char* PagerEmpty = "No line has been saved on the wall yet.";

} // namespace liner
