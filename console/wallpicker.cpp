#include "console/wallpicker.h"

#include "directvideo/directvideo.h"
#include "echo/doorecho.h"
#include "kit/state/debuglog.h"
#include "kit/terminal/supervision.h"
#include "platform/display/textcon.h"
#include "platform/pc/clock.h"
#include "platform/pc/keys.h"
#include "records/doorfiles.h"
#include "records/historypages.h"
#include "records/originbook.h"
#include "records/safetext.h"
#include "records/wallline.h"

#include <algorithm>
#include <string>

namespace console {

namespace {

using liner::HistoryEntry;
using liner::HistoryFile;
using liner::HistoryPage;
using liner::PageMove;
using liner::WhichLines;

constexpr uint8_t Black = 0, Blue = 1, Cyan = 3, Grey = 7, DarkGrey = 8, Yellow = 14, White = 15;
constexpr uint8_t FirstLineRow = 3, FullLineRow = FirstLineRow + PickerRows + 1;
constexpr size_t TextColumn = 42, TextWidth = 80 - TextColumn + 1;

std::string Fit(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

void Put(uint8_t column, uint8_t row, uint8_t fg, uint8_t bg, const std::string& text) {
    dv::WriteColorAt(column, row, fg, bg, text);
}

// The line's text in its colours from the column on, at most width
// characters; removed lines all in dark grey.
void PutLine(uint8_t column, uint8_t row, uint8_t bg, const liner::HistoryRecord& r, size_t width,
             bool dim) {
    uint8_t last = Grey;
    const std::string text = liner::SafeLineText(r.Line.view());
    for (const liner::ColorRun& run : liner::LineRuns(text, liner::RecordColors(r), width, last)) {
        Put(column, row, dim ? DarkGrey : run.color, bg, run.text);
        column = static_cast<uint8_t>(column + run.text.size());
    }
}

std::string Who(const liner::HistoryRecord& r) {
    return liner::SafeNameText(r.Name.view());
}

std::string Details(const HistoryEntry& e, const liner::OriginBook& origins) {
    const liner::HistoryRecord& r = e.record;
    std::string d = " Line " + std::to_string(e.number) + ", node " + std::to_string(r.Node) +
                    ", saved " + liner::SavedTime(r);
    if (r.Flags & liner::HistoryFoundOnWall) d += " (found on the wall)";
    if (!r.Origin.empty()) {
        const std::string name = origins.NameOf(r.Origin.view());
        d += ", from " + (name.empty() ? "" : liner::SafeLineText(name) + " ") + "(" +
             liner::SafeLineText(r.Origin.view()) + ")";
    }
    if (r.ModeratedUtc != 0) {
        liner::HistoryRecord when = r;
        when.SavedUtc = r.ModeratedUtc;
        d += std::string(r.Flags & liner::HistoryRemoved ? "; removed by " : "; put back by ") +
             liner::SafeLineText(r.ModeratedBy.view()) + " " + liner::SavedTime(when);
    }
    return d;
}

struct Picker {
    HistoryFile history;
    HistoryPage page;
    liner::OriginBook origins;
    size_t cursor = 0; // row of the page under the cursor
    std::string message;

    void Open() {
        origins.Load(liner::DoorWallFiles().origins);
        if (!history.OpenToRead(liner::DoorWallFiles().history) || !history.Problem().empty())
            kit::WriteLog("History: " + history.Problem());
        liner::LoadPage(history, page, PickerRows, WhichLines::Intact);
        cursor = std::min(cursor, page.lines.empty() ? 0 : page.lines.size() - 1);
    }

    void Draw() {
        std::string where;
        if (!page.lines.empty())
            where = "lines " + std::to_string(page.lines.back().number) + "-" +
                    std::to_string(page.lines.front().number) + " of " +
                    std::to_string(history.Count()) + " ";
        Put(1, 1, White, Blue, Fit(PickerTitle, 80 - where.size()) + where);
        Put(1, 2, Cyan, Black,
            Fit("   Line  Saved            Name", TextColumn - 1) + Fit("Text", TextWidth));
        for (size_t i = 0; i < PickerRows; ++i) {
            const uint8_t row = static_cast<uint8_t>(FirstLineRow + i);
            if (i >= page.lines.size()) {
                Put(1, row, Grey, Black, Fit(i == 0 ? "   No line has been saved yet." : "", 80));
                continue;
            }
            const HistoryEntry& e = page.lines[i];
            const bool removed = e.record.Flags & liner::HistoryRemoved;
            const uint8_t bg = i == cursor ? Blue : Black;
            std::string left = std::string(removed ? " x" : "  ");
            std::string number = std::to_string(e.number);
            left += std::string(number.size() < 6 ? 6 - number.size() : 0, ' ') + number + " " +
                    liner::SavedTime(e.record) + " " + Fit(Who(e.record), 16) + " ";
            Put(1, row, removed ? DarkGrey : Grey, bg, Fit(left, TextColumn - 1));
            Put(static_cast<uint8_t>(TextColumn), row, Grey, bg, std::string(TextWidth, ' '));
            PutLine(static_cast<uint8_t>(TextColumn), row, bg, e.record, TextWidth, removed);
        }
        Put(1, FullLineRow - 1, Blue, Black, std::string(80, '\xC4'));
        Put(1, FullLineRow, Grey, Black, std::string(80, ' '));
        Put(1, FullLineRow + 1, Grey, Black, std::string(80, ' '));
        if (cursor < page.lines.size()) {
            const HistoryEntry& e = page.lines[cursor];
            Put(1, FullLineRow, Grey, Black, " " + Fit(Who(e.record), 16) + " ");
            PutLine(19, FullLineRow, Black, e.record, 62, false);
            Put(1, FullLineRow + 1, Cyan, Black, Fit(Details(e, origins), 80));
        }
        Put(1, FullLineRow + 2, Yellow, Black, Fit(message.empty() ? "" : " " + message, 80));
        Put(1, FullLineRow + 3, DarkGrey, Black, Fit(PickerKeys, 80));
    }

    void Move(PageMove move) {
        liner::MovePage(history, page, move, PickerRows, WhichLines::Intact);
    }

    // The cursor a row up or down, turning the page at its edges.
    void Step(bool down) {
        if (down && cursor + 1 < page.lines.size()) {
            ++cursor;
        } else if (down) {
            if (liner::MovePage(history, page, PageMove::LineOlder, PickerRows, WhichLines::Intact))
                cursor = page.lines.size() - 1;
        } else if (cursor > 0) {
            --cursor;
        } else {
            liner::MovePage(history, page, PageMove::LineNewer, PickerRows, WhichLines::Intact);
        }
    }

    void Moderate(bool remove) {
        if (cursor >= page.lines.size()) return;
        const HistoryEntry& e = page.lines[cursor];
        if (bool(e.record.Flags & liner::HistoryRemoved) == remove) {
            message = "Line " + std::to_string(e.number) +
                      (remove ? " is removed already." : " is not removed.");
            return;
        }
        liner::Moderation m;
        m.number = e.number;
        m.remove = remove;
        m.by = liner::ConfigRa.Sysop.empty() ? "Sysop" : liner::ConfigRa.Sysop.str();
        const pc::UtcReading now = pc::TheClock().Utc();
        m.when.savedUtc = now.seconds;
        m.when.utcOffset = now.offsetMinutes;
        m.when.node = liner::NodeNumber();
        const liner::StoreSaveResult r = liner::ModerateLine(liner::DoorWallFiles(), m);
        // A line of this BBS taken off is taken back from the echo too.
        if (r.Saved() && remove)
            echo::SendRemoval(e.number, now.seconds, now.offsetMinutes, kit::CheckStatus);
        if (r.Saved())
            message = "Line " + std::to_string(e.number) +
                      (remove ? " removed: it is shown nowhere now." : " put back.");
        else if (r.outcome == liner::StoreSaved::Busy)
            message = "The wall is busy on another node; nothing changed.";
        else
            message = "Nothing changed: the history could not be written.";
        Open(); // the same page, read anew
    }
};

} // namespace

void WallPicker() {
    Picker p;
    p.Open();
    dv::HideCursor();
    for (;;) {
        p.Draw();
        const char key = pc::ReadKey();
        if (key == pc::KeyEsc) break;
        if (key != 0) {
            if (key == 'r' || key == 'R') p.Moderate(true);
            if (key == 'p' || key == 'P') p.Moderate(false);
            continue;
        }
        p.message.clear();
        switch (static_cast<uint8_t>(pc::ReadKey())) {
        case pc::ScanUp: p.Step(false); break;
        case pc::ScanDown: p.Step(true); break;
        case pc::ScanPgUp: p.Move(PageMove::Newer); break;
        case pc::ScanPgDn: p.Move(PageMove::Older); break;
        case pc::ScanHome:
            p.Move(PageMove::Newest);
            p.cursor = 0;
            break;
        case pc::ScanEnd:
            p.Move(PageMove::Oldest);
            p.cursor = p.page.lines.empty() ? 0 : p.page.lines.size() - 1;
            break;
        case pc::ScanDel: p.Moderate(true); break;
        case pc::ScanIns: p.Moderate(false); break;
        default: break;
        }
        p.cursor = std::min(p.cursor, p.page.lines.empty() ? 0 : p.page.lines.size() - 1);
    }
    dv::RestoreCursor();
}

} // namespace console
