#include "records/wallsync.h"

#include <algorithm>
#include <limits>

namespace liner {

namespace {

// How far back the wall's lines are looked for: a few pages of the newest
// records, which hold the wall and what a few removals left behind.
constexpr uint32_t LookBack = 4 * HistoryRecordsPerPage;

int FilledSlots(const LinerStoreRecord& wall) {
    const int free = FirstFreeSlot(wall);
    return free == 0 ? SlotCount : free - 1;
}

void SetSlot(LinerStoreRecord& wall, size_t k, const WallEntry& e) {
    wall.Names[k] = e.Name;
    wall.Lines[k] = e.Line;
    wall.Colors[k] = e.Colors;
}

// The wall's slots from the numbered list again, slot 1 first; the slots
// after them empty, as a scroll leaves them.
void Refill(NumberedWall& w, const std::vector<WallEntry>& entries) {
    for (size_t k = 0; k < entries.size(); ++k) SetSlot(w.wall, k, entries[k]);
    for (size_t k = entries.size(); k < SlotCount; ++k) {
        w.wall.Names[k] = "";
        w.wall.Lines[k] = "";
        w.wall.Colors[k] = "";
    }
}

std::vector<WallEntry> Entries(const NumberedWall& w) {
    std::vector<WallEntry> entries;
    for (size_t k = 0; k < w.numbers.size(); ++k)
        entries.push_back(SlotEntry(w.wall, static_cast<int>(k) + 1));
    return entries;
}

bool OnWall(const NumberedWall& w, uint32_t number) {
    return number != 0 && std::find(w.numbers.begin(), w.numbers.end(), number) != w.numbers.end();
}

uint32_t NewestOnWall(const NumberedWall& w) {
    return w.numbers.empty() ? 0 : *std::max_element(w.numbers.begin(), w.numbers.end());
}

// The lines of a save that was killed between its history and its wall:
// the newest records, newer than every line on the wall, made for the wall
// that is on disk now.
void CompleteKilledSave(NumberedWall& w) {
    const uint32_t after = NewestOnWall(w);
    const std::vector<HistoryEntry>& tail = w.tail;
    if (tail.empty() || tail.back().number <= after) return;
    const uint32_t check = WallCheck(w.wall);
    // Only the run at the very end, all made for this wall.
    size_t from = tail.size();
    while (from > 0 && tail[from - 1].number > after && tail[from - 1].intact &&
           tail[from - 1].record.WallBefore == check &&
           !(tail[from - 1].record.Flags & HistoryFoundOnWall))
        --from;
    const std::vector<HistoryEntry> killed(tail.begin() + static_cast<long>(from), tail.end());
    for (const HistoryEntry& e : killed)
        if (RecordShown(e.record)) PlaceNumbered(w, RecordEntry(e.record), e.number);
}

const HistoryEntry* InTail(const NumberedWall& w, uint32_t number) {
    for (const HistoryEntry& e : w.tail)
        if (e.number == number) return &e;
    return nullptr;
}

} // namespace

NumberedWall NumberWall(HistoryFile& history, const LinerStoreRecord& wall) {
    NumberedWall w;
    w.wall = wall;
    w.numbers.assign(static_cast<size_t>(FilledSlots(wall)), 0);
    const uint32_t count = history.Count();
    const uint32_t first = count > LookBack ? count - LookBack + 1 : 1;
    w.tail = history.Read(first, count - first + 1);
    const std::vector<HistoryEntry>& tail = w.tail;
    // This BBS's own serials only: a line from elsewhere carries its
    // origin's.
    for (const HistoryEntry& e : tail) {
        const uint32_t serial = e.record.MsgSerial; // a copy: the record is packed
        if (e.intact && e.record.Origin.empty()) w.lastSerial = std::max(w.lastSerial, serial);
    }
    // The newest slot first, each with the newest record not taken yet that
    // holds its line. (A line found on the wall later than the lines after
    // it, once a damaged record lost it, stands later in the history.)
    std::vector<bool> taken(tail.size(), false);
    for (size_t k = w.numbers.size(); k-- > 0;) {
        const WallEntry slot = SlotEntry(wall, static_cast<int>(k) + 1);
        for (size_t j = tail.size(); j-- > 0;) {
            if (!taken[j] && tail[j].intact && SameLine(slot, tail[j].record)) {
                w.numbers[k] = tail[j].number;
                taken[j] = true;
                break;
            }
        }
    }
    return w;
}

uint32_t NextSerial(NumberedWall& w, int64_t savedUtc) {
    uint32_t serial = static_cast<uint32_t>(
        std::clamp<int64_t>(savedUtc, 1, std::numeric_limits<uint32_t>::max() - 1));
    if (w.lastSerial >= serial) serial = w.lastSerial + 1;
    w.lastSerial = serial;
    return serial;
}

int PlaceNumbered(NumberedWall& w, const WallEntry& entry, uint32_t number) {
    const int slot = PlaceEntry(w.wall, entry);
    if (w.numbers.size() == SlotCount) w.numbers.erase(w.numbers.begin());
    w.numbers.push_back(number);
    return slot;
}

bool BringInStep(HistoryFile& history, NumberedWall& w, const LineFacts& found) {
    CompleteKilledSave(w);
    LineFacts facts = found;
    facts.flags = static_cast<uint8_t>(facts.flags | HistoryFoundOnWall);
    for (size_t k = 0; k < w.numbers.size(); ++k) {
        if (w.numbers[k] != 0) continue;
        HistoryRecord r = MakeRecord(SlotEntry(w.wall, static_cast<int>(k) + 1), facts);
        r.MsgSerial = NextSerial(w, facts.savedUtc);
        SealRecord(r);
        w.numbers[k] = history.Append(r);
        if (w.numbers[k] == 0) return false;
    }
    // A removal killed before its wall was written.
    std::vector<uint32_t> removed;
    for (uint32_t n : w.numbers) {
        const HistoryEntry* e = InTail(w, n);
        if (e && e->intact && (e->record.Flags & HistoryRemoved)) removed.push_back(n);
    }
    for (uint32_t n : removed) TakeOffWall(history, w, n);
    return true;
}

void TakeOffWall(HistoryFile& history, NumberedWall& w, uint32_t number) {
    const auto at = std::find(w.numbers.begin(), w.numbers.end(), number);
    if (at == w.numbers.end()) return;
    std::vector<WallEntry> entries = Entries(w);
    entries.erase(entries.begin() + (at - w.numbers.begin()));
    w.numbers.erase(at);
    // The next-newest shown line older than every line left on the wall.
    uint32_t oldest = number;
    for (uint32_t n : w.numbers)
        if (n != 0) oldest = std::min(oldest, n);
    for (const HistoryEntry& e : ShownBackward(history, oldest - 1, SlotCount + 1)) {
        if (OnWall(w, e.number)) continue;
        entries.insert(entries.begin(), RecordEntry(e.record));
        w.numbers.insert(w.numbers.begin(), e.number);
        break;
    }
    Refill(w, entries);
}

void PutBackOnWall(NumberedWall& w, const HistoryEntry& line) {
    if (OnWall(w, line.number)) return;
    std::vector<WallEntry> entries = Entries(w);
    size_t at = 0;
    while (at < w.numbers.size() && w.numbers[at] != 0 && w.numbers[at] < line.number) ++at;
    if (w.numbers.size() == SlotCount && at == 0) return; // older than the whole full wall
    entries.insert(entries.begin() + static_cast<long>(at), RecordEntry(line.record));
    w.numbers.insert(w.numbers.begin() + static_cast<long>(at), line.number);
    if (w.numbers.size() > SlotCount) {
        entries.erase(entries.begin());
        w.numbers.erase(w.numbers.begin());
    }
    Refill(w, entries);
}

bool ModerateInStep(HistoryFile& history, const Moderation& m, NumberedWall& w) {
    HistoryEntry e;
    if (!history.Read(m.number, e) || !e.intact) return false;
    HistoryRecord r = e.record;
    r.Flags = static_cast<uint8_t>(m.remove ? (r.Flags | HistoryRemoved) & ~HistoryRestored
                                            : (r.Flags & ~HistoryRemoved) | HistoryRestored);
    r.ModeratedUtc = static_cast<uint32_t>(
        std::clamp<int64_t>(m.when.savedUtc, 0, std::numeric_limits<uint32_t>::max()));
    r.ModeratedBy = m.by;
    SealRecord(r);
    if (!history.Rewrite(m.number, r)) return false;
    if (m.remove)
        TakeOffWall(history, w, m.number);
    else
        PutBackOnWall(w, {m.number, true, r});
    return true;
}

} // namespace liner
