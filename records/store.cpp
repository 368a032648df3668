// Saving the wall. Several nodes share one vexline.dat, so a save never
// writes the copy in memory over the file: it takes the exclusive lock on
// vexline.lck next to the file (pc::LockFile), reads the file again, applies
// its change to what is on disk at that moment, and replaces the file with a
// complete new one (pc::ReplaceWholeFile). Readers open either the old file
// or the new one, never a half-written one. A wall that would come out as
// the file already holds it is not written at all, so the rewrite of every
// menu cycle costs one read.
#include "records/doorfiles.h"
#include "records/linerstore.h"

#include "kit/state/datadir.h"
#include "platform/files/filelock.h"
#include "platform/files/wholefile.h"
#include "platform/runtime/dos.h"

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

void BlankCutSlots(LinerStoreRecord& store, size_t held) {
    if (held >= sizeof store) return;
    auto* bytes = reinterpret_cast<uint8_t*>(&store);
    std::memset(bytes + held, 0, sizeof store - held);
    const auto whole = [&](const auto& text) {
        const size_t at = static_cast<size_t>(reinterpret_cast<const uint8_t*>(&text) - bytes);
        return at + sizeof text <= held;
    };
    for (int k = 0; k < SlotCount; ++k) {
        if (whole(store.Names[k]) && whole(store.Lines[k]) && whole(store.Colors[k])) continue;
        store.Names[k] = "";
        store.Lines[k] = "";
        store.Colors[k] = "";
    }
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

// The wall in memory as it stands without the caller's new entry: what is
// taken for the file's content when there is no file.
LinerStoreRecord WithoutNewEntry(StoreChange change, const int16_t* newSlot) {
    LinerStoreRecord wall = LinerStore;
    const int k = newSlot ? *newSlot - 1 : -1;
    if (change == StoreChange::AddEntry && k >= 0 && k < SlotCount) {
        wall.Names[k] = "";
        wall.Lines[k] = "";
        wall.Colors[k] = "";
    }
    return wall;
}

struct Reading {
    LinerStoreRecord disk; // the wall on disk, or in memory when there is no file
    LinerStoreRecord next; // with the change applied
    bool unchanged;        // next is exactly what the file holds already
};

Reading ReadAndChange(const std::string& path, StoreChange change, int16_t* newSlot) {
    Reading r;
    bool exact = false;
    if (!pc::ReadWholeFile(path, &r.disk, sizeof r.disk, &exact))
        r.disk = WithoutNewEntry(change, newSlot);
    r.next = r.disk;
    Apply(change, r.next, newSlot);
    r.unchanged = exact && SameBytes(r.next, r.disk);
    return r;
}

// The door directory serves one node only, so a save needs no lock.
bool SingleNode() {
    return pc::GetEnv("VEX_SINGLE_NODE") == "ON";
}

} // namespace

void (*StoreWaitStep)() = nullptr;

StoreSaveResult SaveStore(StoreChange change, int16_t* newSlot) {
    const std::string path = pc::HostPath(StorePath());
    {
        // A look without the lock: a wall that needs no writing needs no lock.
        int16_t slot = newSlot ? *newSlot : 0;
        const Reading look = ReadAndChange(path, change, &slot);
        if (look.unchanged) {
            LinerStore = look.next;
            return {StoreSaved::Unchanged, 0};
        }
    }
    const int waitMs = change == StoreChange::Rewrite ? 0 : StoreLockWaitMs;
    const std::string lockPath = pc::HostPath(kit::DataDir() + StoreLockName);
    const pc::FileLock lock = pc::LockFileWithin(lockPath, waitMs, [] {
        if (StoreWaitStep) StoreWaitStep();
    });
    const Reading now = ReadAndChange(path, change, newSlot);
    StoreSaveResult result{StoreSaved::Unchanged, 0};
    if (lock.Busy()) {
        result = {StoreSaved::Busy, 0};
    } else if (lock.Failed() && !SingleNode()) {
        result = {StoreSaved::NoLock, lock.Error()};
    } else if (!now.unchanged) {
        if (lock.Held()) pc::RemoveLeftoverTemporaries(path);
        if (pc::ReplaceWholeFile(path, &now.next, sizeof now.next))
            result = {StoreSaved::Written, 0};
        else
            result = {StoreSaved::Failed, errno};
    }
    // A new entry that did not go onto the wall is not shown as if it had.
    LinerStore = change == StoreChange::AddEntry && !result.Saved() ? now.disk : now.next;
    return result;
}

} // namespace liner
