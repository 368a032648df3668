#include "records/historypages.h"

namespace liner {

void LoadPage(HistoryFile& history, HistoryPage& page, size_t rows, WhichLines which) {
    page.lines = LinesBackward(history, page.top ? page.top : history.Count(), rows, which);
    page.top = page.lines.empty() ? 0 : page.lines.front().number;
}

bool MovePage(HistoryFile& history, HistoryPage& page, PageMove move, size_t rows,
              WhichLines which) {
    const HistoryPage before = page;
    const uint32_t top = page.lines.empty() ? 0 : page.lines.front().number;
    const uint32_t bottom = page.lines.empty() ? 0 : page.lines.back().number;
    // Moves toward the older lines try the page there; one that finds no
    // line there stays where it was.
    auto tryTop = [&](uint32_t candidate) {
        page.top = candidate;
        LoadPage(history, page, rows, which);
        if (page.lines.empty() || page.lines.front().number >= before.top) page = before;
    };
    switch (move) {
    case PageMove::Newest:
        page.top = 0;
        LoadPage(history, page, rows, which);
        break;
    case PageMove::Oldest: {
        // The oldest lines fill the last page whole.
        const std::vector<HistoryEntry> oldest = LinesForward(history, 1, rows, which);
        if (!oldest.empty()) page.top = oldest.back().number;
        LoadPage(history, page, rows, which);
        break;
    }
    case PageMove::Older:
        if (bottom > 1) tryTop(bottom - 1);
        break;
    case PageMove::LineOlder:
        if (page.lines.size() > 1) {
            // Only while there is an older line to come into the page.
            const std::vector<HistoryEntry> next = LinesBackward(history, bottom - 1, 1, which);
            if (!next.empty()) tryTop(page.lines[1].number);
        }
        break;
    case PageMove::Newer: {
        const std::vector<HistoryEntry> newer = LinesForward(history, top + 1, rows, which);
        if (!newer.empty()) {
            page.top = newer.back().number;
            LoadPage(history, page, rows, which);
        }
        break;
    }
    case PageMove::LineNewer: {
        const std::vector<HistoryEntry> newer = LinesForward(history, top + 1, 1, which);
        if (!newer.empty()) {
            page.top = newer.front().number;
            LoadPage(history, page, rows, which);
        }
        break;
    }
    }
    return page.top != before.top;
}

} // namespace liner
