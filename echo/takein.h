// Lines of other BBSes coming in: the packets that arrived for the door
// (in the tosser's outbound for its point, or a directory of their own)
// are read, their wall messages turned into the wall's lines, and each
// packet's lines taken in with one locked save of the wall and its history
// (records/arrivals.h). A packet goes once its lines are in; a busy or
// failed save leaves it for the next time.
//
// Left out on the way: lines from BBSes on the sysop's refused list,
// lines signed with a banned name or holding a refused word, and the
// door's own lines coming back (the reader knows its address). A
// retraction counts only when it comes from the line's origin.
#pragma once
#include "echo/echosettings.h"
#include "ftn/inbound.h"
#include "records/arrivals.h"
#include "records/linerstore.h"
#include "records/wallrules.h"

#include <string>

namespace echo {

struct TakenIn {
    ftn::ReadTotals read;
    liner::ArrivalsTaken taken;
    int refused = 0;     // lines from a refused BBS, a banned name, a refused word
    int notTheirs = 0;   // retractions not from the origin of the line they name
    int failedSaves = 0; // packets left for the next time
    std::string Summary() const;
};

// The message serial a line from elsewhere is known by: the serial of its
// MSGID when that is the origin's address and 8 hexadecimal digits, else a
// hash of the whole MSGID (or, without one, of its name and text).
uint32_t ArrivalSerial(const ftn::WallMessage& m);

// The lines of one packet's wall messages as arrivals.
liner::Arrivals ArrivalsOf(const std::vector<ftn::WallMessage>& messages,
                           const liner::WallRules& rules, int64_t nowUtc, int16_t utcOffset,
                           TakenIn& counts);

// Takes in every packet waiting for the door, as the settings say.
TakenIn TakeInPackets(const liner::WallFiles& files, const EchoSettings& settings,
                      const liner::WallRules& rules, int64_t nowUtc, int16_t utcOffset,
                      const ftn::LogLine& log);

} // namespace echo
