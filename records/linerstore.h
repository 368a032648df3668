// vexline.dat, the wall: one record of 4524 bytes, no header, 13 slots. A
// slot is filled when its name is not empty; the wall ends at the first slot
// with an empty name. Slot 1 ([0]) is the oldest entry, drawn at the top.
// The colour string of a slot holds the colour number 1..15 of each
// character of its line, at the same index.
#pragma once
#include "platform/runtime/pstring.h"

#include <cstddef>
#include <cstdint>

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

// What a save does to the wall that is on disk at that moment. Every save
// takes the store's lock, reads the file again, applies the change and
// replaces the file whole, so no entry saved by another node is lost and no
// reader ever sees a half-written file.
enum class StoreChange {
    Rewrite,      // write back what is on disk (the file is created when missing)
    ScrollIfFull, // drop slot 1 and move the others up, when all 13 are filled
    AddEntry,     // place slot NewSlot of the wall in memory into the first free
                  // slot, scrolling a full wall first
};

// How a save ended.
enum class StoreSaved : uint8_t {
    Written,   // the file now holds the changed wall
    Unchanged, // the file already held it, byte for byte; nothing was written
    Busy,      // another node kept the lock for the whole wait; nothing was written
    Failed,    // the file could not be written (the disk full, no permission)
    NoLock,    // the lock could not be taken at all; nothing was written
};

struct StoreSaveResult {
    StoreSaved outcome = StoreSaved::Unchanged;
    int error = 0; // errno of a failed write or lock
    bool Saved() const {
        return outcome == StoreSaved::Written || outcome == StoreSaved::Unchanged;
    }
};

// Saves the wall; afterwards LinerStore holds the changed wall. With
// AddEntry, *newSlot names the slot of the entry in memory and becomes the
// slot the entry went into; an entry that could not be written is not in
// LinerStore afterwards. A missing file counts as holding the wall in
// memory without that entry.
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
StoreSaveResult SaveStore(StoreChange change = StoreChange::Rewrite, int16_t* newSlot = nullptr);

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
int PlaceEntry(LinerStoreRecord& store, const pc::PString<25>& name, const pc::PString<65>& line,
               const pc::PString<255>& colors);

} // namespace liner
