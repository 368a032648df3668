#include "records/arrivals.h"

#include "records/history.h"
#include "records/originbook.h"
#include "records/wallsync.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace liner {

namespace {

using Key = std::pair<std::string, uint32_t>; // origin, message serial

Key KeyOf(const HistoryRecord& r) {
    const uint32_t serial = r.MsgSerial; // a copy: the record is packed
    return {r.Origin.str(), serial};
}

// The lines from elsewhere among the newest of the history, by their key.
std::map<Key, uint32_t> KnownArrivals(HistoryFile& history) {
    std::map<Key, uint32_t> known;
    const uint32_t count = history.Count();
    const uint32_t first = count > ArrivalsLookBack ? count - ArrivalsLookBack + 1 : 1;
    constexpr uint32_t Chunk = 50 * HistoryRecordsPerPage;
    for (uint32_t at = first; at <= count; at += Chunk) {
        for (const HistoryEntry& e : history.Read(at, std::min(Chunk, count - at + 1)))
            if (e.intact && !e.record.Origin.empty()) known[KeyOf(e.record)] = e.number;
    }
    return known;
}

} // namespace

// The arrivals' part of the locked save: the history is open for writing.
bool TakeInArrivals(HistoryFile& history, NumberedWall& w, const Arrivals& a, uint32_t diskCheck,
                    OriginBook& book, ArrivalsTaken& taken, StoreSaveResult& result) {
    std::map<Key, uint32_t> known = KnownArrivals(history);
    for (const ArrivingBbs& b : a.names) book.Heard(b.address, b.bbsName, a.nowUtc);
    std::set<Key> retracted;
    for (const ArrivingRetraction& r : a.retractions) retracted.insert({r.origin, r.serial});

    for (const NewLine& line : a.lines) {
        const Key key{line.facts.origin, line.facts.msgSerial};
        if (line.facts.origin.empty() || known.count(key)) {
            ++taken.duplicates;
            continue;
        }
        HistoryRecord r = MakeRecord(line.entry, line.facts);
        r.MsgSerial = line.facts.msgSerial;
        r.WallBefore = diskCheck;
        r.Flags = static_cast<uint8_t>(r.Flags | HistoryFromElsewhere);
        const bool overLimit =
            a.hourlyLimit > 0 && book.ShownInHour(line.facts.origin, a.nowUtc) >= a.hourlyLimit;
        const bool takenBack = retracted.count(key) > 0 ||
                               book.TakeWaitingRetraction(line.facts.origin, line.facts.msgSerial);
        if (overLimit || takenBack) {
            r.Flags = static_cast<uint8_t>(r.Flags | HistoryRemoved);
            r.ModeratedUtc = static_cast<uint32_t>(std::max<int64_t>(a.nowUtc, 0));
            r.ModeratedBy = takenBack ? RetractedBy : HeldBy;
        }
        SealRecord(r);
        const uint32_t number = history.Append(r);
        if (number == 0) return false;
        known[key] = number;
        if (takenBack) {
            ++taken.retracted;
            retracted.erase(key);
        } else if (overLimit) {
            ++taken.held;
        } else {
            ++taken.added;
            book.Shown(line.facts.origin, a.nowUtc);
            result.slot = PlaceNumbered(w, line.entry, number);
        }
    }

    for (const ArrivingRetraction& r : a.retractions) {
        if (!retracted.count({r.origin, r.serial})) continue; // applied to a line above
        const auto at = known.find({r.origin, r.serial});
        HistoryEntry e;
        if (at == known.end() || !history.Read(at->second, e) || !e.intact) {
            // Its line may still be on its way: the retraction waits for it.
            book.RetractionWaits(r.origin, r.serial, a.nowUtc);
            ++taken.waiting;
            continue;
        }
        if (e.record.Flags & HistoryRemoved) continue; // already off
        Moderation m;
        m.number = at->second;
        m.by = RetractedBy;
        m.when.savedUtc = a.nowUtc;
        if (!ModerateInStep(history, m, w)) return false;
        ++taken.retracted;
    }
    return true;
}

} // namespace liner
