// vexline.hst, the wall's history: every line that was saved on the wall,
// with its colours, the name as signed, when it was saved (UTC and the local
// offset), the node, its origin, and whether the sysop removed it. The file
// sits next to vexline.dat and is changed only in the wall's locked save.
//
// The file is a run of 4096-byte pages. Each page begins with 64 bytes (the
// file's header in the first page, zero in the others) followed by 21
// records of 192 bytes, so no record crosses a page and each one is written
// with a single write the kernel does not split. Records are numbered from 1
// in the order they were saved; a record is never moved, and only its
// moderation (removed, put back) ever changes. The file grows a page at a
// time, its unused records zero. Every record and the header carry a CRC-32,
// so a damaged one is known as such; the layout and the reasons are in
// docs/history-format.md.
#pragma once
#include "platform/files/sharedfile.h"
#include "platform/runtime/pstring.h"
#include "records/linerstore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace liner {

constexpr int HistoryPageSize = 4096;
constexpr int HistoryHeadSize = 64;
constexpr int HistoryRecordSize = 192;
constexpr int HistoryRecordsPerPage = 21;
static_assert(HistoryHeadSize + HistoryRecordSize * HistoryRecordsPerPage == HistoryPageSize);

// The most characters of a line the history keeps, with a colour each.
constexpr int HistoryLineLength = 65;

constexpr char HistoryMagic[8] = {'V', 'E', 'X', 'H', 'I', 'S', 'T', '\x1A'};
constexpr uint16_t HistoryVersion = 1;

#pragma pack(push, 1)
struct HistoryHeader {
    char Magic[8] = {};          // HistoryMagic
    uint16_t Version = 0;        // HistoryVersion
    uint16_t PageSize = 0;       // 4096
    uint16_t HeadSize = 0;       // 64
    uint16_t RecordSize = 0;     // 192
    uint16_t RecordsPerPage = 0; // 21
    uint16_t Reserved0 = 0;      // zero
    int64_t CreatedUtc = 0;      // when the file was made, seconds since 1970 UTC
    uint8_t Reserved[32] = {};   // zero
    uint32_t Check = 0;          // CRC-32 of bytes 0..59
};

struct HistoryRecord {
    uint32_t Check = 0;          // CRC-32 of bytes 4..191
    uint8_t Kind = 0;            // HistoryLineKind; 0 in an unused record (all zero)
    uint8_t Flags = 0;           // History* flags below
    uint16_t Node = 0;           // node that saved it; 0 for a tool
    uint32_t SavedUtc = 0;       // seconds since 1970-01-01 00:00 UTC
    int16_t UtcOffset = 0;       // minutes: local time at the save minus UTC
    uint32_t MsgSerial = 0;      // the serial number of the line's message id
    pc::PString<25> Name;        // as signed
    pc::PString<65> Line;        // the text
    uint8_t Colors[33] = {};     // colour of character i in nibble i, low nibble first; 0: none
    uint32_t ModeratedUtc = 0;   // when the sysop last removed it or put it back
    pc::PString<15> ModeratedBy; // who did
    uint32_t WallBefore = 0;     // CRC-32 of vexline.dat as the save that added it found it
    pc::PString<24> Origin;      // the FTN address of the BBS it came from; empty: this BBS
};
#pragma pack(pop)

static_assert(sizeof(HistoryHeader) == HistoryHeadSize);
static_assert(offsetof(HistoryHeader, CreatedUtc) == 20);
static_assert(offsetof(HistoryHeader, Check) == 60);
static_assert(sizeof(HistoryRecord) == HistoryRecordSize);
static_assert(offsetof(HistoryRecord, Kind) == 4);
static_assert(offsetof(HistoryRecord, SavedUtc) == 8);
static_assert(offsetof(HistoryRecord, MsgSerial) == 14);
static_assert(offsetof(HistoryRecord, Name) == 18);
static_assert(offsetof(HistoryRecord, Line) == 44);
static_assert(offsetof(HistoryRecord, Colors) == 110);
static_assert(offsetof(HistoryRecord, ModeratedUtc) == 143);
static_assert(offsetof(HistoryRecord, ModeratedBy) == 147);
static_assert(offsetof(HistoryRecord, WallBefore) == 163);
static_assert(offsetof(HistoryRecord, Origin) == 167);

constexpr uint8_t HistoryLineKind = 1;

// Flags of a record.
constexpr uint8_t HistoryRemoved = 1;       // the sysop took it off: shown nowhere
constexpr uint8_t HistoryFoundOnWall = 2;   // it was on the wall and not in the history
                                            // (saved before the history began, or while it
                                            // could not be written); saved when it was found
constexpr uint8_t HistoryFromElsewhere = 4; // it came from another BBS (Origin)
constexpr uint8_t HistoryRestored = 8;      // put back after a removal

// A record for an entry of the wall, sealed.
HistoryRecord MakeRecord(const WallEntry& entry, const LineFacts& facts);
// The record's colours, one byte per character of its line (0: none).
std::string RecordColors(const HistoryRecord& r);
// The record as a wall entry.
WallEntry RecordEntry(const HistoryRecord& r);
// Sets Check; every change of a record ends with it.
void SealRecord(HistoryRecord& r);
// A line record whose check is right.
bool RecordIntact(const HistoryRecord& r);
// The check value of a wall (WallBefore).
uint32_t WallCheck(const LinerStoreRecord& wall);
// A shown line: intact and not removed.
inline bool RecordShown(const HistoryRecord& r) {
    return RecordIntact(r) && !(r.Flags & HistoryRemoved);
}
// True when the wall's slot shows exactly this record's line: the same name
// and text, and every character in the same colour.
bool SameLine(const WallEntry& slot, const HistoryRecord& r);

// When a line was saved, in the local time of its save: "YYYY-MM-DD" and
// "YYYY-MM-DD hh:mm".
std::string SavedDate(const HistoryRecord& r);
std::string SavedTime(const HistoryRecord& r);
// The same moment as ISO 8601 with its offset ("2026-12-23T12:00:00+01:00").
std::string SavedIso(const HistoryRecord& r);

// One line of the history as read: its number (1 for the first saved) and
// its record; intact false when its bytes are damaged.
struct HistoryEntry {
    uint32_t number = 0;
    bool intact = false;
    HistoryRecord record;
};

// The history file, open for reading or (under the wall's lock) for writing.
// A file that is missing or empty is an empty history; what is wrong with a
// file that is there is told by Problem() (for the debug log), and the
// history then holds what can still be read.
class HistoryFile {
  public:
    // False only when a file that is there cannot be opened or is not a
    // history at all; Problem() says why.
    bool OpenToRead(const std::string& path);
    // Opens for the save: creates a missing file (its owner and mode like
    // the file at like), writes a damaged header anew, fills up a page cut
    // short, and sets aside (renamed with ".damaged") a file that is not a
    // history, to start a new one. False when no history can be written.
    bool OpenToWrite(const std::string& path, const std::string& like);
    bool IsOpen() const { return file_.IsOpen(); }

    // Lines in the file, damaged ones included.
    uint32_t Count() const { return count_; }
    // Lines numbered first.. (up to count of them, as far as there are).
    std::vector<HistoryEntry> Read(uint32_t first, uint32_t count);
    bool Read(uint32_t number, HistoryEntry& entry);

    // Writing (OpenToWrite). Every change is listed until Keep, so that
    // Undo can take back a change whose wall could not be saved.
    uint32_t Append(const HistoryRecord& record); // its number; 0 on failure
    bool Rewrite(uint32_t number, const HistoryRecord& record);
    // The changes so far on disk, and waits for it.
    bool Sync();
    // Starts writing the changes so far to disk.
    void StartWriteback() { file_.StartWriteback(); }
    // The changes stay: the wall was saved.
    void Keep();
    // Takes back the changes since the last Keep, on disk as well.
    void Undo();

    const std::string& Problem() const { return problem_; }
    int Error() const { return file_.Error(); }
    // Damaged lines found by the reads so far.
    uint32_t DamagedSeen() const { return damagedSeen_; }

  private:
    void Reset();
    bool ReadHeader();
    bool FindCount();
    int64_t SlotOffset(uint32_t index) const;
    void Note(const std::string& problem);

    pc::SharedFile file_;
    std::string path_;
    uint32_t count_ = 0;
    int64_t size_ = 0;
    bool headerIntact_ = false;
    uint32_t damagedSeen_ = 0;
    std::string problem_;
    struct Change {
        uint32_t number;
        HistoryRecord before; // zero for an appended record
    };
    std::vector<Change> changes_;
    uint32_t countAtCommit_ = 0;
    int64_t sizeAtCommit_ = 0;
};

// Which lines a reader looks at: those shown, or (the sysop's) every
// intact line, removed ones included.
enum class WhichLines { Shown, Intact };

// Up to n lines, newest first, from line `from` back toward line 1.
std::vector<HistoryEntry> LinesBackward(HistoryFile& history, uint32_t from, size_t n,
                                        WhichLines which);
// Up to n lines, oldest first, from line `from` on toward the newest.
std::vector<HistoryEntry> LinesForward(HistoryFile& history, uint32_t from, size_t n,
                                       WhichLines which);
inline std::vector<HistoryEntry> ShownBackward(HistoryFile& history, uint32_t from, size_t n) {
    return LinesBackward(history, from, n, WhichLines::Shown);
}
inline std::vector<HistoryEntry> ShownForward(HistoryFile& history, uint32_t from, size_t n) {
    return LinesForward(history, from, n, WhichLines::Shown);
}

} // namespace liner
