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

// The wall's files: host paths of vexline.dat and of vexline.lck, the lock
// that its writers take in turn.
struct WallFiles {
    std::string store;
    std::string lock;
};

constexpr const char* StoreFileName = "vexline.dat";
constexpr const char* StoreLockName = "vexline.lck";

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
    Written,   // the file now holds the changed wall
    Unchanged, // the file already held it, byte for byte; nothing was written
    Busy,      // another node kept the lock for the whole wait; nothing was written
    Failed,    // the file could not be written (the disk full, no permission)
};

struct StoreSaveResult {
    StoreSaved outcome = StoreSaved::Unchanged;
    int error = 0; // errno of a failed write
    int slot = 0;  // SaveEntry: the slot (1..13) the entry went into; 0 when it did not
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
// left behind.
StoreSaveResult SaveStore(const WallFiles& files, StoreChange change = StoreChange::Rewrite);

// Places a new entry into the first free slot of the wall on disk,
// scrolling a full wall first, and saves it as SaveStore does with a
// change. An entry that could not be written is not in LinerStore
// afterwards.
StoreSaveResult SaveEntry(const WallFiles& files, const WallEntry& entry);

// The longest a save waits for another node's lock.
constexpr int StoreLockWaitMs = 10000;
// Runs at every step of that wait; the door sets it to its supervision tick
// (the carrier, the caller's time), which may end the program. Null: none.
extern void (*StoreWaitStep)();

// The pure parts of a save, on a record in memory.
void ScrollSlots(LinerStoreRecord& store);        // drop slot 1, empty slot 13
int FirstFreeSlot(const LinerStoreRecord& store); // 1..13, 0 when full
// Puts an entry into the first free slot, scrolling a full wall first;
// returns its slot (1..13).
int PlaceEntry(LinerStoreRecord& store, const WallEntry& entry);

} // namespace liner
