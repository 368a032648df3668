// Pages of the wall's history, newest first, as the caller's pager and the
// sysop's picker show them: a page is the lines from its top line back, and
// the keys move it by a page or a line, or to either end.
#pragma once
#include "records/history.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace liner {

struct HistoryPage {
    uint32_t top = 0;                // the number of the page's newest line; 0: the newest of all
    std::vector<HistoryEntry> lines; // the page, newest first
};

enum class PageMove { Newest, Oldest, Older, Newer, LineOlder, LineNewer };

// The page from its top line.
void LoadPage(HistoryFile& history, HistoryPage& page, size_t rows, WhichLines which);
// Moves the page; a move past either end leaves it where it is. True when
// the page changed.
bool MovePage(HistoryFile& history, HistoryPage& page, PageMove move, size_t rows,
              WhichLines which);

} // namespace liner
