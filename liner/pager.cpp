#include "liner/pager.h"

#include "console/readdoorkey.h"
#include "kit/state/debuglog.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/dooroutput.h"
#include "liner/wall.h"
#include "platform/pc/keys.h"
#include "records/doorfiles.h"
#include "records/historypages.h"

#include <algorithm>
#include <string>

namespace liner {

namespace {

// Columns of a row: the date, the name, the line.
constexpr int NameWidth = 12;
constexpr size_t LineWidth = 55; // the line from column 25 to column 79
constexpr uint8_t TitleColor = 11, RuleColor = 1, DateColor = 7, HintColor = 8;

bool Plain() {
    return kit::TerminalState.GraphicsMode != 1;
}

std::string Rule() {
    return std::string(79, '\xC4');
}

std::string Where(const HistoryPage& page, uint32_t count) {
    if (page.lines.empty()) return "";
    return "lines " + std::to_string(page.lines.back().number) + "-" +
           std::to_string(page.lines.front().number) + " of " + std::to_string(count);
}

void DrawRow(const HistoryEntry& e) {
    const HistoryRecord& r = e.record;
    const size_t most = std::min<size_t>(Lo8(Config.LengthLines), LineWidth);
    uint8_t last = 7;
    if (Plain()) {
        kit::WriteColor(0, DateColor, 0, SavedDate(r) + " " + r.Name.str() + ": ");
        DrawLine(r.Line.view(), RecordColors(r), most, last, LineWrites::EachRun);
    } else {
        kit::WriteColor(0, DateColor, 0, SavedDate(r) + " ");
        kit::WriteColor(0, Lo8(Config.Foreground), 0, ShownName(r.Name.view(), NameWidth) + " ");
        DrawLine(r.Line.view(), RecordColors(r), most, last, LineWrites::EachRun);
    }
    kit::WriteLnColor(0, 7, 0, "");
}

void DrawPage(const HistoryPage& page, uint32_t count) {
    kit::ClearScreen();
    const std::string where = Where(page, count);
    if (Plain()) {
        kit::WriteLnColor(0, TitleColor, 0, std::string(PagerTitle) + ", " + where);
    } else {
        const std::string title = std::string(" ") + PagerTitle, order = "  newest first";
        const size_t used = title.size() + order.size() + where.size();
        kit::WriteColor(0, TitleColor, 0, title);
        kit::WriteColor(0, 3, 0, order);
        kit::WriteLnColor(0, HintColor, 0, std::string(used < 79 ? 79 - used : 1, ' ') + where);
        kit::WriteLnColor(0, RuleColor, 0, Rule());
    }
    if (page.lines.empty()) kit::WriteLnColor(0, 7, 0, std::string(" ") + PagerEmpty);
    for (const HistoryEntry& e : page.lines) DrawRow(e);
    if (Plain()) {
        kit::WriteLnColor(0, HintColor, 0, PagerPlainHint);
        return;
    }
    for (size_t i = page.lines.size() + page.lines.empty(); i < PagerRows; ++i)
        kit::WriteLnColor(0, 7, 0, "");
    kit::WriteLnColor(0, RuleColor, 0, Rule());
    kit::WriteColor(0, HintColor, 0, std::string(" ") + PagerHint);
}

// The move a key asks for; false for a key that moves nothing.
bool MoveOf(char key, bool extended, PageMove& move) {
    if (extended) {
        switch (static_cast<uint8_t>(key)) {
        case pc::ScanPgUp: move = PageMove::Newer; return true;
        case pc::ScanPgDn: move = PageMove::Older; return true;
        case pc::ScanUp: move = PageMove::LineNewer; return true;
        case pc::ScanDown: move = PageMove::LineOlder; return true;
        case pc::ScanHome: move = PageMove::Newest; return true;
        case pc::ScanEnd: move = PageMove::Oldest; return true;
        default: return false;
        }
    }
    switch (key) {
    case 'n':
    case 'N':
    case ' ':
    case pc::KeyEnter: move = PageMove::Older; return true;
    case 'p':
    case 'P': move = PageMove::Newer; return true;
    default: return false;
    }
}

} // namespace

void ShowHistory() {
    HistoryFile history;
    if (!history.OpenToRead(DoorWallFiles().history) || !history.Problem().empty())
        kit::WriteLog("History: " + history.Problem());
    HistoryPage page;
    LoadPage(history, page, PagerRows, WhichLines::Shown);
    DrawPage(page, history.Count());
    for (;;) {
        bool extended = false;
        const char key = console::ReadDoorKey(extended);
        if (key == pc::KeyEsc && !extended) break;
        // On the local keyboard PgUp and PgDn are the sysop's keys for the
        // caller's time (carried out already): they turn no page.
        const bool timeKey = extended && !console::LastKeyFromCaller() &&
                             (static_cast<uint8_t>(key) == pc::ScanPgUp ||
                              static_cast<uint8_t>(key) == pc::ScanPgDn);
        PageMove move;
        if (timeKey || !MoveOf(key, extended, move)) continue;
        if (MovePage(history, page, move, PagerRows, WhichLines::Shown))
            DrawPage(page, history.Count());
    }
    if (history.DamagedSeen() > 0)
        kit::WriteLog("History: " + std::to_string(history.DamagedSeen()) +
                      " damaged lines left out of the pages");
}

} // namespace liner
