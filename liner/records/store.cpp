// Saving the wall. Several nodes share one vexline.dat, so a save never
// writes the copy in memory over the file: it takes the exclusive lock on
// vexline.lck next to the file (pc::LockFile), reads the file again, applies
// its change to what is on disk at that moment, and replaces the file with a
// complete new one (pc::ReplaceWholeFile). Readers open either the old file
// or the new one, never a half-written one. A wall that would come out as
// the file already holds it is not written at all, so the rewrite of every
// menu cycle costs one read.
#include "liner/records/doorfiles.h"
#include "liner/records/linerstore.h"

#include "kit/state/doorstate.h"
#include "platform/dos.h"
#include "platform/filelock.h"
#include "platform/wholefile.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace liner {

LinerStoreRecord LinerStore;

void ScrollSlots(LinerStoreRecord& store) {
    for (int k = 0; k < SlotCount - 1; ++k) {
        store.Names[k] = store.Names[k + 1];
        store.Lines[k] = store.Lines[k + 1];
        store.Colors[k] = store.Colors[k + 1];
    }
    store.Names[SlotCount - 1] = "";
    store.Lines[SlotCount - 1] = "";
    store.Colors[SlotCount - 1] = "";
}

int FirstFreeSlot(const LinerStoreRecord& store) {
    for (int k = 0; k < SlotCount; ++k)
        if (store.Names[k].empty()) return k + 1;
    return 0;
}

int PlaceEntry(LinerStoreRecord& store, const pc::PString<25>& name, const pc::PString<65>& line,
               const pc::PString<255>& colors) {
    int slot = FirstFreeSlot(store);
    if (slot == 0) {
        ScrollSlots(store);
        slot = SlotCount;
    }
    store.Names[slot - 1] = name;
    store.Lines[slot - 1] = line;
    store.Colors[slot - 1] = colors;
    return slot;
}

namespace {

// The change applied to a wall.
void Apply(StoreChange change, LinerStoreRecord& wall, int16_t* newSlot) {
    switch (change) {
    case StoreChange::Rewrite: break;
    case StoreChange::ScrollIfFull:
        if (FirstFreeSlot(wall) == 0) ScrollSlots(wall);
        break;
    case StoreChange::AddEntry: {
        if (newSlot == nullptr) break;
        const int k = *newSlot - 1;
        if (k < 0 || k >= SlotCount) break;
        *newSlot = static_cast<int16_t>(
            PlaceEntry(wall, LinerStore.Names[k], LinerStore.Lines[k], LinerStore.Colors[k]));
        break;
    }
    }
}

bool SameBytes(const LinerStoreRecord& a, const LinerStoreRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The wall on disk with the change applied; unchanged is true when that is
// exactly what the file holds already.
LinerStoreRecord Changed(const std::string& path, StoreChange change, int16_t* newSlot,
                         bool& unchanged) {
    LinerStoreRecord disk;
    bool exact = false;
    if (!pc::ReadWholeFile(path, &disk, sizeof disk, &exact)) disk = LinerStore;
    LinerStoreRecord next = disk;
    Apply(change, next, newSlot);
    unchanged = exact && SameBytes(next, disk);
    return next;
}

} // namespace

void (*StoreWaitStep)() = nullptr;

StoreSaveResult SaveStore(StoreChange change, int16_t* newSlot) {
    const std::string path = pc::HostPath(StorePath());
    bool unchanged = false;
    {
        // A look without the lock: a wall that needs no writing needs no lock.
        int16_t slot = newSlot ? *newSlot : 0;
        LinerStoreRecord next = Changed(path, change, &slot, unchanged);
        if (unchanged) {
            LinerStore = next;
            return {StoreSaved::Unchanged, 0};
        }
    }
    const int waitMs = change == StoreChange::Rewrite ? 0 : StoreLockWaitMs;
    const std::string lockPath = pc::HostPath(kit::DoorState.ProgramDir.str() + StoreLockName);
    const pc::FileLock lock = pc::LockFileWithin(lockPath, waitMs, [] {
        if (StoreWaitStep) StoreWaitStep();
    });
    // A file system without record locks still gets the re-read and the
    // whole-file replacement.
    LinerStoreRecord next = Changed(path, change, newSlot, unchanged);
    StoreSaveResult result{StoreSaved::Unchanged, 0};
    if (lock.Busy()) {
        result = {StoreSaved::Busy, 0};
    } else if (!unchanged) {
        if (lock.Held()) pc::RemoveLeftoverTemporaries(path);
        if (pc::ReplaceWholeFile(path, &next, sizeof next))
            result = {StoreSaved::Written, 0};
        else
            result = {StoreSaved::Failed, errno};
    }
    LinerStore = next;
    return result;
}

} // namespace liner
