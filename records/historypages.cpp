#include "records/historypages.h"

namespace liner {

void LoadPage(HistoryFile& history, HistoryPage& page, size_t rows, WhichLines which) {
    page.lines = LinesBackward(history, page.top ? page.top : history.Count(), rows, which);
    page.top = page.lines.empty() ? 0 : page.lines.front().number;
}

bool MovePage(HistoryFile& history, HistoryPage& page, PageMove move, size_t rows,
              WhichLines which) {
    const uint32_t before = page.top;
    const uint32_t top = page.lines.empty() ? 0 : page.lines.front().number;
    const uint32_t bottom = page.lines.empty() ? 0 : page.lines.back().number;
    switch (move) {
    case PageMove::Newest: page.top = 0; break;
    case PageMove::Oldest: {
        // The oldest lines fill the last page whole.
        const std::vector<HistoryEntry> oldest = LinesForward(history, 1, rows, which);
        if (!oldest.empty()) page.top = oldest.back().number;
        break;
    }
    case PageMove::Older:
        if (bottom > 1 && !LinesBackward(history, bottom - 1, 1, which).empty())
            page.top = bottom - 1;
        break;
    case PageMove::Newer: {
        const std::vector<HistoryEntry> newer = LinesForward(history, top + 1, rows, which);
        if (!newer.empty()) page.top = newer.back().number;
        break;
    }
    case PageMove::LineOlder:
        if (page.lines.size() > 1 && !LinesBackward(history, bottom - 1, 1, which).empty())
            page.top = page.lines[1].number;
        break;
    case PageMove::LineNewer: {
        const std::vector<HistoryEntry> newer = LinesForward(history, top + 1, 1, which);
        if (!newer.empty()) page.top = newer.front().number;
        break;
    }
    }
    LoadPage(history, page, rows, which);
    return page.top != before;
}

} // namespace liner
