#include "liner/pager.h"

#include "console/readdoorkey.h"
#include "kit/state/debuglog.h"
#include "kit/state/terminalstate.h"
#include "kit/terminal/dooroutput.h"
#include "liner/wall.h"
#include "platform/pc/keys.h"
#include "records/doorfiles.h"
#include "records/historypages.h"
#include "records/originbook.h"
#include "records/safetext.h"
#include "records/wallline.h"

#include <algorithm>
#include <string>

namespace liner {

namespace {

// Columns of a row: the date, the name, the line; 79 in all.
constexpr int NameWidth = 12;
constexpr size_t RowWidth = 79;
constexpr size_t LineWidth = 55; // the line from column 25 to column 79
constexpr uint8_t TitleColor = 11, RuleColor = 1, DateColor = 7, HintColor = 8, OriginColor = 5;

bool Plain() {
    return kit::TerminalState.GraphicsMode != 1;
}

// A page is sent whole, in one piece: its texts with the SGR sequence of
// each colour where the colour changes (none for a plain caller), lines
// ended with CR LF.
class PageText {
  public:
    void Color(uint8_t color) {
        if (Plain() || color == color_) return;
        text_ += kit::SgrSequence(0, color, 0);
        color_ = color;
    }
    void Add(uint8_t color, std::string_view text) {
        Color(color);
        text_ += text;
    }
    // A name's own colour codes become sequences too.
    void AddCoded(uint8_t color, std::string_view text) {
        Color(color);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\x0B' && i + 3 < text.size() && text[i + 1] == '[') {
                text_ += kit::ColorCode(text.substr(i + 2, 2));
                color_ = 0xFF; // whatever it set
                i += 3;
                continue;
            }
            text_ += text[i];
        }
    }
    // Blanks to the row's width, so that the row is drawn over whatever
    // stood there, then the line's end.
    void EndLine(size_t width = 0) {
        if (!Plain() && width < RowWidth) text_ += std::string(RowWidth - width, ' ');
        text_ += "\r\n";
    }
    void Home() {
        if (!Plain()) text_ += "\x1b[H";
    }
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
    uint8_t color_ = 0xFF;
};

std::string Rule() {
    return std::string(79, '\xC4');
}

std::string Where(const HistoryPage& page, uint32_t count) {
    if (page.lines.empty()) return "";
    return "lines " + std::to_string(page.lines.back().number) + "-" +
           std::to_string(page.lines.front().number) + " of " + std::to_string(count);
}

// Where a line from another BBS came from: its name as the book knows it,
// else its address; at most OriginWidth characters.
constexpr size_t OriginWidth = 16;
std::string OriginTag(const OriginBook& book, const HistoryRecord& r) {
    if (r.Origin.empty()) return "";
    std::string name = SafeLineText(book.NameOf(r.Origin.view()));
    if (name.empty()) name = SafeLineText(r.Origin.view());
    return name.substr(0, OriginWidth);
}

void AddRow(PageText& page, const HistoryEntry& e, const OriginBook& book) {
    const HistoryRecord& r = e.record;
    const std::string origin = OriginTag(book, r);
    size_t most = std::min<size_t>(Lo8(Config.LengthLines), LineWidth);
    if (Plain()) {
        page.AddCoded(DateColor, SavedDate(r) + " " + r.Name.str() +
                                     (origin.empty() ? "" : " (" + origin + ")") + ": ");
    } else {
        page.Add(DateColor, SavedDate(r) + " ");
        page.AddCoded(Lo8(Config.Foreground), ShownName(r.Name.view(), NameWidth) + " ");
        // A line from elsewhere ends with its origin at the row's end.
        if (!origin.empty()) most = std::min(most, LineWidth - origin.size() - 3);
    }
    uint8_t last = 7;
    size_t width = Plain() ? 0 : 11 + NameWidth + 1;
    for (const ColorRun& run : ShownRuns(r.Line.view(), RecordColors(r), most, last)) {
        page.Add(run.color, run.text);
        width += run.text.size();
    }
    if (!Plain() && !origin.empty()) {
        const std::string tag = "[" + origin + "]";
        page.Add(OriginColor, std::string(RowWidth - width - tag.size(), ' ') + tag);
        width = RowWidth;
    }
    page.EndLine(width);
}

// The first page clears the screen; the pages after it are drawn over it
// row by row, all of one size (a screen clear costs the sysop's screen more
// than the page itself). A plain caller's pages follow one another.
void DrawPage(const HistoryPage& page, uint32_t count, bool first, const OriginBook& book) {
    PageText text;
    if (!first) text.Home();
    const std::string where = Where(page, count);
    if (Plain()) {
        text.Add(TitleColor, std::string(PagerTitle) + ", " + where);
        text.EndLine();
    } else {
        const std::string title = std::string(" ") + PagerTitle, order = "  newest first";
        const size_t used = title.size() + order.size() + where.size();
        text.Add(TitleColor, title);
        text.Add(3, order);
        text.Add(HintColor, std::string(used < 79 ? 79 - used : 1, ' ') + where);
        text.EndLine(RowWidth);
        text.Add(RuleColor, Rule());
        text.EndLine(RowWidth);
    }
    if (page.lines.empty()) {
        text.Add(7, std::string(" ") + PagerEmpty);
        text.EndLine(1 + std::string(PagerEmpty).size());
    }
    for (const HistoryEntry& e : page.lines) AddRow(text, e, book);
    if (Plain()) {
        text.Add(HintColor, PagerPlainHint);
        text.EndLine();
    } else {
        for (size_t i = page.lines.size() + page.lines.empty(); i < PagerRows; ++i) text.EndLine();
        text.Add(RuleColor, Rule());
        text.EndLine(RowWidth);
        text.Add(HintColor, std::string(" ") + PagerHint);
    }
    if (first) kit::ClearScreen();
    kit::SendString(text.Text());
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
    OriginBook book;
    book.Load(DoorWallFiles().origins);
    HistoryPage page;
    LoadPage(history, page, PagerRows, WhichLines::Shown);
    DrawPage(page, history.Count(), true, book);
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
            DrawPage(page, history.Count(), false, book);
    }
    if (history.DamagedSeen() > 0)
        kit::WriteLog("History: " + std::to_string(history.DamagedSeen()) +
                      " damaged lines left out of the pages");
}

} // namespace liner
