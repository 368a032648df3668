// Saving the wall. Several nodes share one vexline.dat, so a save never
// writes the copy in memory over the file: it takes the exclusive lock on
// vexline.lck next to the file (pc::LockFile), reads the file again, applies
// its change to what is on disk at that moment, and replaces the file with a
// complete new one (pc::ReplaceWholeFile). Readers open either the old file
// or the new one, never a half-written one. A wall that would come out as
// the file already holds it is not written at all, so the rewrite of every
// menu cycle costs one read.
#include "records/linerstore.h"

#include "platform/files/filelock.h"
#include "platform/files/wholefile.h"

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

int PlaceEntry(LinerStoreRecord& store, const WallEntry& entry) {
    int slot = FirstFreeSlot(store);
    if (slot == 0) {
        ScrollSlots(store);
        slot = SlotCount;
    }
    store.Names[slot - 1] = entry.Name;
    store.Lines[slot - 1] = entry.Line;
    store.Colors[slot - 1] = entry.Colors;
    return slot;
}

WallEntry SlotEntry(const LinerStoreRecord& store, int slot) {
    WallEntry e;
    if (slot < 1 || slot > SlotCount) return e;
    e.Name = store.Names[slot - 1];
    e.Line = store.Lines[slot - 1];
    e.Colors = store.Colors[slot - 1];
    return e;
}

WallFiles WallFilesIn(std::string_view directory) {
    std::string dir(directory);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return {dir + StoreFileName, dir + StoreLockName};
}

namespace {

// What a save does to the wall it finds on disk: a change, or a new entry.
struct Edit {
    StoreChange change = StoreChange::Rewrite;
    const WallEntry* entry = nullptr;
};

// The edit applied to a wall; the slot of a new entry, else 0.
int Apply(const Edit& edit, LinerStoreRecord& wall) {
    if (edit.entry) return PlaceEntry(wall, *edit.entry);
    if (edit.change == StoreChange::ScrollIfFull && FirstFreeSlot(wall) == 0) ScrollSlots(wall);
    return 0;
}

bool SameBytes(const LinerStoreRecord& a, const LinerStoreRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Reading {
    LinerStoreRecord disk; // the wall on disk, or in memory when there is no file
    LinerStoreRecord next; // with the edit applied
    int slot;              // where a new entry went
    bool unchanged;        // next is exactly what the file holds already
};

Reading ReadAndChange(const std::string& path, const Edit& edit) {
    Reading r;
    bool exact = false;
    if (!pc::ReadWholeFile(path, &r.disk, sizeof r.disk, &exact)) r.disk = LinerStore;
    r.next = r.disk;
    r.slot = Apply(edit, r.next);
    r.unchanged = exact && SameBytes(r.next, r.disk);
    return r;
}

StoreSaveResult Save(const WallFiles& files, const Edit& edit) {
    {
        // A look without the lock: a wall that needs no writing needs no lock.
        const Reading look = ReadAndChange(files.store, edit);
        if (look.unchanged) {
            LinerStore = look.next;
            return {StoreSaved::Unchanged, 0, look.slot};
        }
    }
    const bool rewrite = !edit.entry && edit.change == StoreChange::Rewrite;
    const pc::FileLock lock = pc::LockFileWithin(files.lock, rewrite ? 0 : StoreLockWaitMs, [] {
        if (StoreWaitStep) StoreWaitStep();
    });
    // A file system without record locks still gets the re-read and the
    // whole-file replacement.
    const Reading now = ReadAndChange(files.store, edit);
    StoreSaveResult result{StoreSaved::Unchanged, 0, now.slot};
    if (lock.Busy()) {
        result = {StoreSaved::Busy, 0, 0};
    } else if (!now.unchanged) {
        if (lock.Held()) pc::RemoveLeftoverTemporaries(files.store);
        if (pc::ReplaceWholeFile(files.store, &now.next, sizeof now.next))
            result.outcome = StoreSaved::Written;
        else
            result = {StoreSaved::Failed, errno, 0};
    }
    // A new entry that did not go onto the wall is not shown as if it had.
    LinerStore = edit.entry && !result.Saved() ? now.disk : now.next;
    return result;
}

} // namespace

void (*StoreWaitStep)() = nullptr;

StoreSaveResult SaveStore(const WallFiles& files, StoreChange change) {
    return Save(files, {change, nullptr});
}

StoreSaveResult SaveEntry(const WallFiles& files, const WallEntry& entry) {
    return Save(files, {StoreChange::Rewrite, &entry});
}

} // namespace liner
