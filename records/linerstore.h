// vexline.dat, the wall: one record of 4524 bytes, no header, 13 slots. A
// slot is filled when its name is not empty; the wall ends at the first slot
// with an empty name. Slot 1 ([0]) is the oldest entry, drawn at the top.
// The colour string of a slot holds the colour number 1..15 of each
// character of its line, at the same index.
#pragma once
#include "platform/runtime/pstring.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace liner {

constexpr int SlotCount = 13;

#pragma pack(push, 1)
struct LinerStoreRecord {
    pc::PString<25> Names[SlotCount];
    pc::PString<65> Lines[SlotCount];
    pc::PString<255> Colors[SlotCount];
};
#pragma pack(pop)

static_assert(sizeof(LinerStoreRecord) == 4524);
static_assert(offsetof(LinerStoreRecord, Names) == 0);
static_assert(offsetof(LinerStoreRecord, Lines) == 338);
static_assert(offsetof(LinerStoreRecord, Colors) == 1196);

// The wall as last read from (or written to) vexline.dat.
extern LinerStoreRecord LinerStore;

// The wall's files: host paths of vexline.dat, of vexline.lck (the lock that
// its writers take in turn), of the wall's history (history.h; empty: the
// wall keeps none) and of the settings that name the web export's files
// (wallexport.h; empty: none), and of the book of the BBSes lines came
// from (originbook.h).
struct WallFiles {
    std::string store;
    std::string lock;
    std::string history;
    std::string exportSettings;
    std::string origins;
};

constexpr const char* StoreFileName = "vexline.dat";
constexpr const char* StoreLockName = "vexline.lck";
constexpr const char* HistoryFileName = "vexline.hst";
constexpr const char* ExportSettingsFileName = "vexline-export.txt";

// The wall's files in a directory (a host path, with or without its
// closing slash).
WallFiles WallFilesIn(std::string_view directory);

// One entry of the wall: the three texts of a slot. Copies are made whole,
// the bytes behind each text's length included, so an entry placed into
// the file brings along what its slot held there, as it always has.
struct WallEntry {
    pc::PString<25> Name;
    pc::PString<65> Line;
    pc::PString<255> Colors;
};

// Slot (1..13) of a wall, whole.
WallEntry SlotEntry(const LinerStoreRecord& store, int slot);

// What the history keeps of a line besides its texts.
struct LineFacts {
    int64_t savedUtc = 0;   // seconds since 1970-01-01 00:00 UTC
    int16_t utcOffset = 0;  // minutes: local time minus UTC at the save
    uint16_t node = 0;      // the node that saved it; 0 for a tool
    uint8_t flags = 0;      // the history's flags (history.h)
    std::string origin;     // the BBS it came from (its FTN address); empty: this one
    uint32_t msgSerial = 0; // the serial of its message id; 0: the save gives the next one
};

// A line to add: its entry and its facts.
struct NewLine {
    WallEntry entry;
    LineFacts facts;
};

// A sysop's removal or putting back of a line of the history.
struct Moderation {
    uint32_t number = 0; // the line in the history (1 the first saved)
    bool remove = true;  // false: put it back
    std::string by;      // who
    LineFacts when;      // when (savedUtc, utcOffset) and from which node
};

// What a save does to the wall that is on disk at that moment. Every save
// takes the store's lock, reads the file again, applies the change and
// replaces the file whole, so no entry saved by another node is lost and no
// reader ever sees a half-written file.
enum class StoreChange {
    Rewrite,      // write back what is on disk (the file is created when missing)
    ScrollIfFull, // drop slot 1 and move the others up, when all 13 are filled
};

// How a save ended.
enum class StoreSaved : uint8_t {
    Written,    // the file now holds the changed wall
    Unchanged,  // the file already held it, byte for byte; nothing was written
    Busy,       // another node kept the lock for the whole wait; nothing was written
    Failed,     // the file could not be written (the disk full, no permission)
    NoSuchLine, // a moderation named a line the history does not hold
    NoLock,     // the lock could not be taken at all; nothing was written
};

struct StoreSaveResult {
    StoreSaved outcome = StoreSaved::Unchanged;
    int error = 0;       // errno of a failed write or lock
    int slot = 0;        // SaveEntry: the slot (1..13) the entry went into; 0 when it did not
    uint32_t serial = 0; // SaveEntry: the message serial the history gave the line
    bool Saved() const {
        return outcome == StoreSaved::Written || outcome == StoreSaved::Unchanged;
    }
};

// Saves the wall; afterwards LinerStore holds the changed wall. A missing
// file counts as holding the wall in memory.
//
// A save whose wall is what the file already holds writes nothing and takes
// no lock. Rewrite tries the lock once and leaves the file alone when another
// node holds it (that node is writing the wall); the other changes wait for
// the lock at most StoreLockWaitMs, running StoreWaitStep at every step.
// A save that takes the lock removes the temporary files that killed saves
// left behind. A lock that cannot be taken at all (its file cannot be opened
// or the file system gives no record locks) is a failed save, NoLock, unless
// the environment says the door directory serves a single node
// (VEX_SINGLE_NODE=ON): then the save goes ahead without it.
StoreSaveResult SaveStore(const WallFiles& files, StoreChange change = StoreChange::Rewrite);

// Places a new entry into the first free slot of the wall on disk,
// scrolling a full wall first, and saves it as SaveStore does with a
// change; in the same locked save the line goes into the history (when the
// files name one), before the wall is replaced, so a line on the wall is
// always in the history. An entry that could not be written is not in
// LinerStore afterwards. A history that cannot be written does not stop
// the save; what is wrong with it goes to StoreNote.
StoreSaveResult SaveEntry(const WallFiles& files, const WallEntry& entry, const LineFacts& facts);
// The same for several lines in one save, in their order (an import).
StoreSaveResult SaveEntries(const WallFiles& files, const std::vector<NewLine>& lines);
// After every save that changed the wall or its history, the web export is
// written anew when the files' export settings name its files.
//
// Removes a line of the history from everywhere it is shown, or puts it
// back, in one locked save with the wall: a removed line leaves the wall at
// once and the next-newest line still shown fills its place; a line put
// back returns to the wall when it is among the 13 newest shown. Needs a
// history that can be written (Failed otherwise).
StoreSaveResult ModerateLine(const WallFiles& files, const Moderation& moderation);

// The steps of a save that changes the history, in their order, for tests
// that end a save at each of them: the lock taken, the history's records
// written, their way to the disk begun, the wall replaced.
enum class StoreStep { Locked, HistoryWritten, HistoryOnItsWay, WallWritten };
// Called at each step when set (tests only).
extern void (*StoreStepHook)(StoreStep step);

// What a save found wrong with the history (a damaged header, damaged
// lines, a file that cannot be written) and what it repaired, for the
// debug log. The door sends it to the kit's debug log; null: nowhere.
extern void (*StoreNote)(std::string_view text);

// The longest a save waits for another node's lock.
constexpr int StoreLockWaitMs = 10000;
// Runs at every step of that wait; the door sets it to its supervision tick
// (the carrier, the caller's time), which may end the program. Null: none.
extern void (*StoreWaitStep)();

// The pure parts of a save, on a record in memory.
void ScrollSlots(LinerStoreRecord& store);        // drop slot 1, empty slot 13
int FirstFreeSlot(const LinerStoreRecord& store); // 1..13, 0 when full
// The wall of a vexline.dat cut short to its first held bytes (as after
// ": > vexline.dat"): the bytes past the end are zero and every slot one of
// whose texts does not lie whole within them is blank.
void BlankCutSlots(LinerStoreRecord& store, size_t held);
// Puts an entry into the first free slot, scrolling a full wall first;
// returns its slot (1..13).
int PlaceEntry(LinerStoreRecord& store, const WallEntry& entry);

} // namespace liner
