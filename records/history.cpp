#include "records/history.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace liner {

namespace {

uint32_t Crc(const void* data, size_t size) {
    return static_cast<uint32_t>(
        crc32(0L, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

uint32_t RecordCrc(const HistoryRecord& r) {
    return Crc(reinterpret_cast<const char*>(&r) + sizeof r.Check, sizeof r - sizeof r.Check);
}

uint32_t HeaderCrc(const HistoryHeader& h) {
    return Crc(&h, offsetof(HistoryHeader, Check));
}

bool AllZero(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    return std::all_of(p, p + size, [](unsigned char b) { return b == 0; });
}

uint8_t Nibble(uint8_t code) {
    return code >= 1 && code <= 15 ? code : 0;
}

HistoryHeader NewHeader(int64_t createdUtc) {
    HistoryHeader h;
    std::memcpy(h.Magic, HistoryMagic, sizeof h.Magic);
    h.Version = HistoryVersion;
    h.PageSize = HistoryPageSize;
    h.HeadSize = HistoryHeadSize;
    h.RecordSize = HistoryRecordSize;
    h.RecordsPerPage = HistoryRecordsPerPage;
    h.CreatedUtc = createdUtc;
    h.Check = HeaderCrc(h);
    return h;
}

bool SameLayout(const HistoryHeader& h) {
    return h.Version == HistoryVersion && h.PageSize == HistoryPageSize &&
           h.HeadSize == HistoryHeadSize && h.RecordSize == HistoryRecordSize &&
           h.RecordsPerPage == HistoryRecordsPerPage;
}

// The slots (records, used or not) that lie whole inside size bytes.
uint32_t SlotsWithin(int64_t size) {
    const int64_t pages = size / HistoryPageSize, rest = size % HistoryPageSize;
    const int64_t last = rest >= HistoryHeadSize ? (rest - HistoryHeadSize) / HistoryRecordSize : 0;
    return static_cast<uint32_t>(pages * HistoryRecordsPerPage + last);
}

std::string Why(int error) {
    return error ? std::strerror(error) : "unknown error";
}

// Records read at once when the history is searched: a few pages.
constexpr uint32_t SearchStep = 4 * HistoryRecordsPerPage;
// The most pages a file grows by at once.
constexpr uint32_t GrowPages = 16;

} // namespace

uint32_t WallCheck(const LinerStoreRecord& wall) {
    return Crc(&wall, sizeof wall);
}

void SealRecord(HistoryRecord& r) {
    r.Check = RecordCrc(r);
}

bool RecordIntact(const HistoryRecord& r) {
    return r.Kind == HistoryLineKind && r.Check == RecordCrc(r);
}

HistoryRecord MakeRecord(const WallEntry& entry, const LineFacts& facts) {
    HistoryRecord r;
    r.Kind = HistoryLineKind;
    r.Flags = facts.flags;
    r.Node = facts.node;
    r.SavedUtc = static_cast<uint32_t>(
        std::clamp<int64_t>(facts.savedUtc, 0, std::numeric_limits<uint32_t>::max()));
    r.UtcOffset = facts.utcOffset;
    r.Name = entry.Name.view();
    r.Line = entry.Line.view();
    const std::string_view colors = entry.Colors.view();
    for (size_t i = 0; i < r.Line.size(); ++i) {
        const uint8_t c = Nibble(i < colors.size() ? static_cast<uint8_t>(colors[i]) : 0);
        r.Colors[i / 2] = static_cast<uint8_t>(r.Colors[i / 2] | (i % 2 ? c << 4 : c));
    }
    r.Origin = facts.origin;
    SealRecord(r);
    return r;
}

std::string RecordColors(const HistoryRecord& r) {
    std::string colors(r.Line.size(), '\0');
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = static_cast<char>(i % 2 ? r.Colors[i / 2] >> 4 : r.Colors[i / 2] & 0x0F);
    return colors;
}

namespace {

struct LocalMoment {
    int year;
    unsigned month, day, hour, minute, second;
};

LocalMoment LocalOf(int64_t utc, int16_t offsetMinutes) {
    using namespace std::chrono;
    const int64_t local = utc + int64_t(offsetMinutes) * 60;
    const int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const int64_t secs = local - days * 86400;
    const year_month_day d{sys_days{std::chrono::days{days}}};
    return {static_cast<int>(d.year()),
            static_cast<unsigned>(d.month()),
            static_cast<unsigned>(d.day()),
            static_cast<unsigned>(secs / 3600),
            static_cast<unsigned>(secs / 60 % 60),
            static_cast<unsigned>(secs % 60)};
}

std::string Printed(const char* format, auto... values) {
    char text[40];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

} // namespace

std::string SavedDate(const HistoryRecord& r) {
    const LocalMoment m = LocalOf(r.SavedUtc, r.UtcOffset);
    return Printed("%04d-%02u-%02u", m.year, m.month, m.day);
}

std::string SavedTime(const HistoryRecord& r) {
    const LocalMoment m = LocalOf(r.SavedUtc, r.UtcOffset);
    return Printed("%04d-%02u-%02u %02u:%02u", m.year, m.month, m.day, m.hour, m.minute);
}

std::string SavedIso(const HistoryRecord& r) {
    const LocalMoment m = LocalOf(r.SavedUtc, r.UtcOffset);
    const int off = r.UtcOffset < 0 ? -r.UtcOffset : r.UtcOffset;
    return Printed("%04d-%02u-%02uT%02u:%02u:%02u%c%02d:%02d", m.year, m.month, m.day, m.hour,
                   m.minute, m.second, r.UtcOffset < 0 ? '-' : '+', off / 60, off % 60);
}

WallEntry RecordEntry(const HistoryRecord& r) {
    WallEntry e;
    e.Name = r.Name.view();
    e.Line = r.Line.view();
    e.Colors = RecordColors(r);
    return e;
}

bool SameLine(const WallEntry& slot, const HistoryRecord& r) {
    if (slot.Name.view() != r.Name.view() || slot.Line.view() != r.Line.view()) return false;
    const std::string_view colors = slot.Colors.view();
    const std::string kept = RecordColors(r);
    for (size_t i = 0; i < kept.size(); ++i) {
        const uint8_t c = Nibble(i < colors.size() ? static_cast<uint8_t>(colors[i]) : 0);
        if (c != static_cast<uint8_t>(kept[i])) return false;
    }
    return true;
}

// --- the file ---------------------------------------------------------------------

void HistoryFile::Note(const std::string& problem) {
    if (!problem_.empty()) problem_ += "; ";
    problem_ += problem;
}

int64_t HistoryFile::SlotOffset(uint32_t index) const {
    return int64_t(index / HistoryRecordsPerPage) * HistoryPageSize + HistoryHeadSize +
           int64_t(index % HistoryRecordsPerPage) * HistoryRecordSize;
}

bool HistoryFile::ReadHeader() {
    HistoryHeader h;
    if (file_.ReadAt(0, &h, sizeof h) != static_cast<int64_t>(sizeof h) ||
        std::memcmp(h.Magic, HistoryMagic, sizeof h.Magic) != 0) {
        Note(path_ + " is not a wall history");
        return false;
    }
    if (!SameLayout(h)) {
        Note(path_ + " is a history of another layout (version " + std::to_string(h.Version) + ")");
        return false;
    }
    headerIntact_ = h.Check == HeaderCrc(h);
    if (!headerIntact_) Note(path_ + ": the header is damaged");
    return true;
}

bool HistoryFile::FindCount() {
    // From the end back, a run of pages at a time: the unused pages that a
    // growing file keeps ahead are read at once.
    count_ = 0;
    uint32_t slots = SlotsWithin(size_);
    std::vector<char> pages;
    while (slots > 0) {
        const uint32_t lastPage = (slots - 1) / HistoryRecordsPerPage;
        const uint32_t firstPage = lastPage >= GrowPages ? lastPage - GrowPages + 1 : 0;
        const uint32_t first = firstPage * HistoryRecordsPerPage;
        const int64_t at = int64_t(firstPage) * HistoryPageSize;
        const int64_t end = SlotOffset(slots - 1) + HistoryRecordSize;
        pages.resize(static_cast<size_t>(end - at));
        if (file_.ReadAt(at, pages.data(), pages.size()) != static_cast<int64_t>(pages.size())) {
            Note(path_ + " cannot be read: " + Why(file_.Error()));
            return false;
        }
        for (uint32_t i = slots; i > first; --i) {
            if (!AllZero(pages.data() + (SlotOffset(i - 1) - at), HistoryRecordSize)) {
                count_ = i;
                return true;
            }
        }
        slots = first;
    }
    return true;
}

void HistoryFile::Reset() {
    file_.Close();
    path_.clear();
    count_ = 0;
    size_ = 0;
    headerIntact_ = false;
    damagedSeen_ = 0;
    problem_.clear();
    changes_.clear();
    countAtCommit_ = 0;
    sizeAtCommit_ = 0;
}

bool HistoryFile::OpenToRead(const std::string& path) {
    Reset();
    path_ = path;
    if (!file_.OpenToRead(path)) {
        if (file_.Error() == ENOENT) return true;
        Note(path + " cannot be opened: " + Why(file_.Error()));
        return false;
    }
    size_ = file_.Size();
    if (size_ <= 0) return size_ == 0;
    if (!ReadHeader()) {
        file_.Close();
        return false;
    }
    FindCount();
    countAtCommit_ = count_;
    sizeAtCommit_ = size_;
    return true;
}

bool HistoryFile::OpenToWrite(const std::string& path, const std::string& like) {
    problem_.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string noted = problem_;
        Reset();
        problem_ = noted;
        path_ = path;
        if (!file_.OpenToWrite(path, like)) {
            Note(path + " cannot be written: " + Why(file_.Error()));
            return false;
        }
        size_ = file_.Size();
        if (size_ < 0) {
            Note(path + " cannot be read: " + Why(file_.Error()));
            return false;
        }
        if (size_ == 0) {
            // A new history, or one whose making was cut off: its first page.
            char page[HistoryPageSize] = {};
            const HistoryHeader h = NewHeader(0);
            std::memcpy(page, &h, sizeof h);
            if (!file_.WriteAt(0, page, sizeof page)) {
                Note(path + " cannot be written: " + Why(file_.Error()));
                const bool made = file_.Created();
                file_.Close();
                if (made) std::remove(path.c_str()); // nothing of it is left half made
                return false;
            }
            size_ = HistoryPageSize;
        } else if (!ReadHeader()) {
            // Not a history: kept aside for the sysop, and a new one begun.
            file_.Close();
            const std::string aside = path + ".damaged";
            if (std::rename(path.c_str(), aside.c_str()) != 0) {
                Note("it cannot be set aside: " + Why(errno));
                return false;
            }
            Note("set aside as " + aside + ", a new history begun");
            continue;
        } else if (!headerIntact_) {
            const HistoryHeader h = NewHeader(0);
            if (!file_.WriteAt(0, &h, sizeof h)) {
                Note(path + " cannot be written: " + Why(file_.Error()));
                return false;
            }
            Note("the header written anew");
        }
        if (!FindCount()) return false;
        if (size_ % HistoryPageSize != 0) {
            // A page cut short (a power failure while it was added, or a copy
            // that stopped): the rest of it is unused records.
            const int64_t end = (size_ / HistoryPageSize + 1) * HistoryPageSize;
            const std::string zeros(static_cast<size_t>(end - size_), '\0');
            if (!file_.WriteAt(size_, zeros.data(), zeros.size())) {
                Note(path + " cannot be written: " + Why(file_.Error()));
                return false;
            }
            size_ = end;
            Note("a page cut short filled up");
        }
        countAtCommit_ = count_;
        sizeAtCommit_ = size_;
        return true;
    }
    return false;
}

std::vector<HistoryEntry> HistoryFile::Read(uint32_t first, uint32_t count) {
    std::vector<HistoryEntry> out;
    if (!file_.IsOpen() || first < 1 || first > count_) return out;
    const uint32_t last = std::min<uint64_t>(uint64_t(first) + count - 1, count_);
    out.reserve(last - first + 1);
    // Whole pages at once: a run of records is one read.
    std::vector<char> buffer;
    for (uint32_t from = first; from <= last;) {
        const uint32_t page = (from - 1) / HistoryRecordsPerPage;
        const uint32_t pages =
            std::min<uint32_t>((last - 1) / HistoryRecordsPerPage - page + 1, 64);
        const int64_t at = int64_t(page) * HistoryPageSize;
        buffer.resize(size_t(pages) * HistoryPageSize);
        const int64_t got = file_.ReadAt(at, buffer.data(), buffer.size());
        if (got < 0) {
            Note(path_ + " cannot be read: " + Why(file_.Error()));
            return out;
        }
        const uint32_t end =
            std::min<uint32_t>(last, (page + pages) * HistoryRecordsPerPage); // last number read
        for (uint32_t n = from; n <= end; ++n) {
            HistoryEntry e;
            e.number = n;
            const int64_t off = SlotOffset(n - 1) - at;
            if (off + HistoryRecordSize <= got) {
                std::memcpy(static_cast<void*>(&e.record), buffer.data() + off, HistoryRecordSize);
                e.intact = RecordIntact(e.record);
                if (!e.intact && n + HistoryRecordsPerPage > count_) {
                    // The newest page may have been read while another node
                    // wrote it: read once more.
                    file_.ReadAt(SlotOffset(n - 1), &e.record, HistoryRecordSize);
                    e.intact = RecordIntact(e.record);
                }
            }
            if (!e.intact) ++damagedSeen_;
            out.push_back(e);
        }
        from = end + 1;
    }
    return out;
}

bool HistoryFile::Read(uint32_t number, HistoryEntry& entry) {
    std::vector<HistoryEntry> one = Read(number, 1);
    if (one.empty()) return false;
    entry = one.front();
    return true;
}

uint32_t HistoryFile::Append(const HistoryRecord& record) {
    const uint32_t index = count_;
    const int64_t pageStart = int64_t(index / HistoryRecordsPerPage) * HistoryPageSize;
    bool written;
    if (pageStart + HistoryPageSize <= size_) {
        written = file_.WriteAt(SlotOffset(index), &record, sizeof record);
    } else {
        // New pages, written whole with the record in the first: the next
        // saves write into bytes the file already has, which costs the disk
        // less than making the file longer. A small file grows a page at a
        // time, a large one up to GrowPages at once (a share of its size
        // that is never more than a fraction of a byte a line).
        const uint32_t pages = std::clamp<uint32_t>(
            static_cast<uint32_t>(pageStart / HistoryPageSize / 64), 1, GrowPages);
        std::vector<char> fresh(size_t(pages) * HistoryPageSize, '\0');
        std::memcpy(fresh.data() + (SlotOffset(index) - pageStart), &record, sizeof record);
        written = file_.WriteAt(pageStart, fresh.data(), fresh.size());
        if (written) size_ = pageStart + int64_t(fresh.size());
    }
    if (!written) {
        Note(path_ + " cannot be written: " + Why(file_.Error()));
        return 0;
    }
    changes_.push_back({index + 1, HistoryRecord{}});
    count_ = index + 1;
    return count_;
}

bool HistoryFile::Rewrite(uint32_t number, const HistoryRecord& record) {
    if (number < 1 || number > count_) return false;
    HistoryRecord before;
    if (file_.ReadAt(SlotOffset(number - 1), &before, sizeof before) !=
            static_cast<int64_t>(sizeof before) ||
        !file_.WriteAt(SlotOffset(number - 1), &record, sizeof record)) {
        Note(path_ + " cannot be written: " + Why(file_.Error()));
        return false;
    }
    changes_.push_back({number, before});
    return true;
}

bool HistoryFile::Sync() {
    if (file_.Sync()) return true;
    Note(path_ + " cannot be written to disk: " + Why(file_.Error()));
    return false;
}

void HistoryFile::Keep() {
    changes_.clear();
    countAtCommit_ = count_;
    sizeAtCommit_ = size_;
}

void HistoryFile::Undo() {
    for (auto c = changes_.rbegin(); c != changes_.rend(); ++c) {
        if (c->number > countAtCommit_) {
            const HistoryRecord zero{};
            if (SlotOffset(c->number - 1) + HistoryRecordSize <= sizeAtCommit_)
                file_.WriteAt(SlotOffset(c->number - 1), &zero, sizeof zero);
        } else {
            file_.WriteAt(SlotOffset(c->number - 1), &c->before, sizeof c->before);
        }
    }
    if (size_ > sizeAtCommit_) file_.Truncate(sizeAtCommit_);
    file_.Sync();
    changes_.clear();
    count_ = countAtCommit_;
    size_ = sizeAtCommit_;
}

// --- looking for shown lines ------------------------------------------------------------

namespace {
bool Counts(const HistoryEntry& e, WhichLines which) {
    return e.intact && (which == WhichLines::Intact || RecordShown(e.record));
}
} // namespace

std::vector<HistoryEntry> LinesBackward(HistoryFile& history, uint32_t from, size_t n,
                                        WhichLines which) {
    std::vector<HistoryEntry> shown;
    from = std::min(from, history.Count());
    // As many records as lines are wanted, and a few more for removed ones;
    // more at each further step.
    uint32_t step = static_cast<uint32_t>(std::min<size_t>(n + 8, SearchStep));
    while (from >= 1 && shown.size() < n) {
        const uint32_t first = from > step ? from - step + 1 : 1;
        std::vector<HistoryEntry> run = history.Read(first, from - first + 1);
        if (run.empty()) break;
        for (auto e = run.rbegin(); e != run.rend() && shown.size() < n; ++e)
            if (Counts(*e, which)) shown.push_back(*e);
        from = first - 1;
        step = std::min(step * 2, 64 * SearchStep);
    }
    return shown;
}

std::vector<HistoryEntry> LinesForward(HistoryFile& history, uint32_t from, size_t n,
                                       WhichLines which) {
    std::vector<HistoryEntry> shown;
    from = std::max<uint32_t>(from, 1);
    uint32_t step = static_cast<uint32_t>(std::min<size_t>(n + 8, SearchStep));
    while (from <= history.Count() && shown.size() < n) {
        std::vector<HistoryEntry> run = history.Read(from, step);
        step = std::min(step * 2, 64 * SearchStep);
        if (run.empty()) break;
        for (const HistoryEntry& e : run) {
            if (shown.size() >= n) break;
            if (Counts(e, which)) shown.push_back(e);
        }
        from = run.back().number + 1;
    }
    return shown;
}

} // namespace liner
