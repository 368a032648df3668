// The door's side of the echo: its settings next to vexline.cfg, read at
// every use (a missing file: the wall is this BBS's own), what goes out
// after a save and after a removal, and what came in taken at the start
// of a call. Every outcome goes to the door's debug log; a caller is never
// held up by the echo beyond the short wait for the mailer's outbound.
#pragma once
#include "echo/echosettings.h"
#include "records/linerstore.h"

#include <functional>
#include <optional>

namespace echo {

// The settings when the file is there and usable; its problems are logged.
std::optional<EchoSettings> DoorEchoSettings();

// A line this node just saved (serial: as the history gave it).
void SendSavedLine(const liner::WallEntry& entry, const liner::LineFacts& facts, uint32_t serial,
                   const std::function<void()>& eachStep);

// After the sysop removed line `number` of the history: its retraction,
// when the line is this BBS's own.
void SendRemoval(uint32_t number, int64_t nowUtc, int offsetMinutes,
                 const std::function<void()>& eachStep);

// The packets waiting for the door, taken in when the settings ask for it
// at the start of a call.
void TakeInAtStart(int64_t nowUtc, int16_t offsetMinutes);

} // namespace echo
