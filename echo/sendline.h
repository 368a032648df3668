// Lines of this BBS going out to the echo: after each save the door hands
// the line's message on as a packet (into the tosser's inbound, or the
// mailer's outbound for the uplink); when the sysop removes a line of this
// BBS, its retraction goes the same way. The message id of a line is the
// door's address and the serial the history gave the line, so a retraction
// can name it later.
#pragma once
#include "echo/echosettings.h"
#include "records/history.h"
#include "records/linerstore.h"

#include <functional>
#include <string>

namespace echo {

// The line's MSGID: "21:1/100.1 6b2b4d80".
std::string LineMsgid(const EchoSettings& settings, uint32_t serial);

struct Sent {
    bool sent = false;
    std::string text; // what happened, for the log
};

// The message of a line just saved (facts as saved, serial as the history
// gave it). eachStep runs while the mailer's outbound is busy.
Sent SendLine(const EchoSettings& settings, const liner::WallEntry& entry,
              const liner::LineFacts& facts, uint32_t serial,
              const std::function<void()>& eachStep);

// The retraction of a line of this BBS (one from elsewhere is only hidden
// here: nothing is sent for it). nowUtc, offsetMinutes: the removal's time.
// Its own MSGID has the line's serial with the top bit flipped: serials
// follow the clock's seconds, and the flipped one is 68 years away from
// any serial given near the line's time; a line has one retraction (the
// same one sent again is a dupe to every tosser).
uint32_t RetractionSerial(uint32_t lineSerial);
Sent SendRetraction(const EchoSettings& settings, const liner::HistoryRecord& line, int64_t nowUtc,
                    int offsetMinutes, const std::function<void()>& eachStep);

} // namespace echo
