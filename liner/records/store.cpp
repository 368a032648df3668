// Saving the wall. Several nodes share one vexline.dat, so a save never
// writes the copy in memory over the file: it takes the exclusive lock on
// vexline.lck next to the file (pc::LockFile), reads the file again, applies
// its change to what is on disk at that moment, and replaces the file with a
// complete new one (pc::ReplaceWholeFile). Readers open either the old file
// or the new one, never a half-written one.
#include "liner/records/doorfiles.h"
#include "liner/records/linerstore.h"

#include "kit/state/doorstate.h"
#include "platform/dos.h"
#include "platform/filelock.h"
#include "platform/wholefile.h"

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

void SaveStore(StoreChange change, int16_t* newSlot) {
    const std::string path = pc::HostPath(StorePath());
    // A file system without record locks still gets the re-read and the
    // whole-file replacement.
    const pc::FileLock lock =
        pc::LockFile(pc::HostPath(kit::DoorState.ProgramDir.str() + StoreLockName));

    LinerStoreRecord next;
    if (!pc::ReadWholeFile(path, &next, sizeof next)) next = LinerStore;
    switch (change) {
    case StoreChange::Rewrite: break;
    case StoreChange::ScrollIfFull:
        if (FirstFreeSlot(next) == 0) ScrollSlots(next);
        break;
    case StoreChange::AddEntry: {
        if (newSlot == nullptr) break;
        const int k = *newSlot - 1;
        if (k < 0 || k >= SlotCount) break;
        *newSlot = static_cast<int16_t>(
            PlaceEntry(next, LinerStore.Names[k], LinerStore.Lines[k], LinerStore.Colors[k]));
        break;
    }
    }
    pc::ReplaceWholeFile(path, &next, sizeof next);
    LinerStore = next;
}

} // namespace liner
