// Saving the wall. Several nodes share one vexline.dat, so a save never
// writes the copy in memory over the file: it takes the exclusive lock on
// vexline.lck next to the file (pc::LockFile), reads the file again, applies
// its change to what is on disk at that moment, and replaces the file with a
// complete new one (pc::ReplaceWholeFile). Readers open either the old file
// or the new one, never a half-written one. A wall that would come out as
// the file already holds it is not written at all, so the rewrite of every
// menu cycle costs one read.
#include "records/linerstore.h"

#include "kit/state/debuglog.h"
#include "platform/files/filelock.h"
#include "platform/files/wholefile.h"
#include "platform/runtime/dos.h"
#include "records/arrivals.h"
#include "records/history.h"
#include "records/originbook.h"
#include "records/wallexport.h"
#include "records/wallsync.h"

#include <algorithm>
#include <ctime>
#include <limits>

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
    return {dir + StoreFileName, dir + StoreLockName, dir + HistoryFileName,
            dir + ExportSettingsFileName, dir + OriginBookFileName};
}

namespace {

// What a save does: a change of the wall it finds on disk, new lines, or a
// moderation.
struct Edit {
    StoreChange change = StoreChange::Rewrite;
    const std::vector<NewLine>* lines = nullptr;
    const Moderation* moderation = nullptr;
    const Arrivals* arrivals = nullptr;
    ArrivalsTaken* taken = nullptr;

    bool TouchesHistory() const { return lines || moderation || arrivals; }
};

bool SameBytes(const LinerStoreRecord& a, const LinerStoreRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The wall on disk, or in memory when there is no file; exact tells whether
// the file holds exactly one wall.
LinerStoreRecord ReadWall(const std::string& path, bool& exact) {
    LinerStoreRecord wall;
    exact = false;
    if (!pc::ReadWholeFile(path, &wall, sizeof wall, &exact)) wall = LinerStore;
    return wall;
}

void Step(StoreStep step) {
    if (StoreStepHook) StoreStepHook(step);
}

void Note(const std::string& text) {
    if (StoreNote && !text.empty()) StoreNote(text);
}

// The change of a save that has no lines and no moderation.
void ApplyChange(StoreChange change, LinerStoreRecord& wall) {
    if (change == StoreChange::ScrollIfFull && FirstFreeSlot(wall) == 0) ScrollSlots(wall);
}

// The new lines: into the history (when it is open and takes them) and
// onto the wall. Each record names the wall on disk, so that the next save
// can complete this one if it is killed before its wall is written. The
// result gets the slot and the message serial of the last line.
void AddLines(HistoryFile& history, const std::vector<NewLine>& lines, uint32_t diskCheck,
              NumberedWall& w, StoreSaveResult& result) {
    bool writing = history.IsOpen();
    for (const NewLine& line : lines) {
        uint32_t number = 0;
        const uint32_t serial =
            line.facts.msgSerial ? line.facts.msgSerial : NextSerial(w, line.facts.savedUtc);
        if (writing) {
            HistoryRecord r = MakeRecord(line.entry, line.facts);
            r.MsgSerial = serial;
            r.WallBefore = diskCheck;
            SealRecord(r);
            number = history.Append(r);
            writing = number != 0;
        }
        result.serial = serial;
        result.slot = PlaceNumbered(w, line.entry, number);
    }
}

// The door directory serves one node only, so a save needs no lock.
bool SingleNode() {
    return pc::GetEnv("VEX_SINGLE_NODE") == "ON";
}

StoreSaveResult SaveLocked(const WallFiles& files, const Edit& edit) {
    if (!edit.TouchesHistory()) {
        // A look without the lock: a wall that needs no writing needs no lock.
        bool exact = false;
        LinerStoreRecord next = ReadWall(files.store, exact);
        const LinerStoreRecord disk = next;
        ApplyChange(edit.change, next);
        if (exact && SameBytes(next, disk)) {
            LinerStore = next;
            return {StoreSaved::Unchanged, 0, 0};
        }
    }
    const bool rewrite = !edit.TouchesHistory() && edit.change == StoreChange::Rewrite;
    const pc::FileLock lock = pc::LockFileWithin(files.lock, rewrite ? 0 : StoreLockWaitMs, [] {
        if (StoreWaitStep) StoreWaitStep();
    });
    // A file system without record locks still gets the re-read and the
    // whole-file replacement.
    bool exact = false;
    const LinerStoreRecord disk = ReadWall(files.store, exact);
    // A lock that cannot be taken at all is a failed save, unless the door
    // directory serves one node only.
    const bool noLock = lock.Failed() && !SingleNode();
    if (lock.Busy() || noLock) {
        LinerStoreRecord next = disk;
        if (!edit.TouchesHistory()) ApplyChange(edit.change, next);
        LinerStore = next;
        if (noLock) return {StoreSaved::NoLock, lock.Error(), 0};
        return {StoreSaved::Busy, 0, 0};
    }

    Step(StoreStep::Locked);
    NumberedWall w;
    w.wall = disk;
    HistoryFile history;
    StoreSaveResult result{StoreSaved::Unchanged, 0, 0};
    if (edit.TouchesHistory() && !files.history.empty()) {
        LineFacts found;
        if (edit.moderation) found = edit.moderation->when;
        if (edit.lines && !edit.lines->empty()) found = edit.lines->front().facts;
        if (edit.arrivals) {
            found.savedUtc = edit.arrivals->nowUtc;
            found.utcOffset = edit.arrivals->utcOffset;
        }
        found.flags = 0;
        found.origin.clear();
        if (history.OpenToWrite(files.history, files.store)) {
            w = NumberWall(history, disk);
            if (!BringInStep(history, w, found)) {
                w = NumberedWall();
                w.wall = disk;
                history.Undo();
            }
        }
    }
    if (edit.moderation) {
        if (!history.IsOpen()) {
            Note("History: " + history.Problem());
            LinerStore = disk;
            return {StoreSaved::Failed, history.Error(), 0};
        }
        if (!ModerateInStep(history, *edit.moderation, w)) {
            Note("History: " + history.Problem());
            history.Undo();
            LinerStore = disk;
            return {StoreSaved::NoSuchLine, 0, 0};
        }
    } else if (edit.arrivals) {
        // Without the history no line could be known again: nothing is taken.
        OriginBook book;
        book.Load(files.origins);
        if (!history.IsOpen() || !TakeInArrivals(history, w, *edit.arrivals, WallCheck(disk), book,
                                                 *edit.taken, result)) {
            Note("History: " + history.Problem());
            if (history.IsOpen()) history.Undo();
            LinerStore = disk;
            return {StoreSaved::Failed, history.Error(), 0};
        }
        if (book.Changed() && !book.Save(files.origins))
            Note("Origins not written: " + files.origins);
    } else if (edit.lines) {
        AddLines(history, *edit.lines, WallCheck(disk), w, result);
    } else {
        ApplyChange(edit.change, w.wall);
    }
    // The history first: whatever the wall shows is in it before it shows,
    // so a writer killed at any moment leaves no line on the wall that the
    // history lacks. Its way to the disk begins now and is not waited for:
    // after a power failure a line whose record did not reach the disk is
    // still on the wall, and the next save puts it into the history again.
    if (history.IsOpen()) {
        Step(StoreStep::HistoryWritten);
        history.StartWriteback();
        Step(StoreStep::HistoryOnItsWay);
    }

    if (!(exact && SameBytes(w.wall, disk))) {
        if (lock.Held()) pc::RemoveLeftoverTemporaries(files.store);
        if (pc::ReplaceWholeFile(files.store, &w.wall, sizeof w.wall))
            result.outcome = StoreSaved::Written;
        else
            result = {StoreSaved::Failed, errno, 0};
    }
    if (result.outcome == StoreSaved::Written) Step(StoreStep::WallWritten);
    if (history.IsOpen()) {
        if (result.Saved())
            history.Keep();
        else
            history.Undo(); // the wall did not change: neither does its history
    }
    if (!history.Problem().empty()) Note("History: " + history.Problem());
    // A new entry that did not go onto the wall is not shown as if it had.
    LinerStore = edit.TouchesHistory() && !result.Saved() ? disk : w.wall;
    return result;
}

// The save, then (its lock let go) the web export when one is asked for.
StoreSaveResult Save(const WallFiles& files, const Edit& edit) {
    const StoreSaveResult result = SaveLocked(files, edit);
    const bool changed = result.outcome == StoreSaved::Written ||
                         (edit.TouchesHistory() && result.outcome == StoreSaved::Unchanged);
    ExportSettings settings;
    if (changed && !files.exportSettings.empty() &&
        ReadExportSettings(files.exportSettings, settings)) {
        std::string problem;
        if (!WriteExport(files, settings, std::time(nullptr), problem)) Note("Export: " + problem);
    }
    return result;
}

} // namespace

void (*StoreWaitStep)() = nullptr;
void (*StoreStepHook)(StoreStep) = nullptr;
void (*StoreNote)(std::string_view text) = kit::WriteLog;

StoreSaveResult SaveStore(const WallFiles& files, StoreChange change) {
    return Save(files, {change, nullptr, nullptr});
}

StoreSaveResult SaveEntry(const WallFiles& files, const WallEntry& entry, const LineFacts& facts) {
    const std::vector<NewLine> lines{{entry, facts}};
    return Save(files, {StoreChange::Rewrite, &lines, nullptr});
}

StoreSaveResult SaveEntries(const WallFiles& files, const std::vector<NewLine>& lines) {
    return Save(files, {StoreChange::Rewrite, &lines, nullptr});
}

StoreSaveResult ModerateLine(const WallFiles& files, const Moderation& moderation) {
    return Save(files, {StoreChange::Rewrite, nullptr, &moderation});
}

StoreSaveResult SaveArrivals(const WallFiles& files, const Arrivals& arrivals,
                             ArrivalsTaken& taken) {
    taken = {};
    return Save(files, {StoreChange::Rewrite, nullptr, nullptr, &arrivals, &taken});
}

} // namespace liner
