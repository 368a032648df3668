// Lines from other BBSes as the wall takes them in (the inter-BBS wall):
// in one locked save, each line is kept once, known by its origin's
// address and its message serial among the newest ArrivalsLookBack lines
// of the history; lines over the sysop's limit per origin and hour go
// into the history held back (flagged removed by "hourly limit", so the
// sysop can put them back) and not onto the wall; a retraction takes its
// line off everywhere when the line came from the retraction's origin, and
// one that comes before its line waits for it (originbook.h).
// Without a history that can be written nothing is taken (no line could
// be known twice).
#pragma once
#include "records/linerstore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace liner {

// How far back the history is searched for a line that arrives again.
constexpr uint32_t ArrivalsLookBack = 20000;

// Who the history says removed a line its origin retracted, and one held
// back by the hourly limit.
constexpr const char* RetractedBy = "its origin";
constexpr const char* HeldBy = "hourly limit";

struct ArrivingRetraction {
    std::string origin;  // the FTN address of the line's origin (and the retraction's)
    uint32_t serial = 0; // the line's message serial
};

struct ArrivingBbs {
    std::string address;
    std::string bbsName;
};

struct Arrivals {
    // In the order they go onto the wall (the oldest first); facts.origin
    // and facts.msgSerial set, facts.savedUtc the time the line was written.
    std::vector<NewLine> lines;
    std::vector<ArrivingRetraction> retractions;
    std::vector<ArrivingBbs> names; // the BBS names the messages gave
    int hourlyLimit = 0;            // lines shown per origin and hour; 0: no limit
    int64_t nowUtc = 0;
    int16_t utcOffset = 0;
};

struct ArrivalsTaken {
    int added = 0;      // shown
    int held = 0;       // kept in the history, held back by the hourly limit
    int duplicates = 0; // already there
    int retracted = 0;  // lines taken off by their origin's retraction
    int waiting = 0;    // retractions of lines not here (yet): they wait for them
};

// Takes the arrivals in, with the wall's lock, the history first, then the
// wall and the origin book (originbook.h).
StoreSaveResult SaveArrivals(const WallFiles& files, const Arrivals& arrivals,
                             ArrivalsTaken& taken);

class HistoryFile;
class OriginBook;
struct NumberedWall;
// The arrivals' part of that save, the history open for writing: false
// when the history could not be written.
bool TakeInArrivals(HistoryFile& history, NumberedWall& w, const Arrivals& arrivals,
                    uint32_t diskCheck, OriginBook& book, ArrivalsTaken& taken,
                    StoreSaveResult& result);

} // namespace liner
