// vexline-wall's commands for the wall in an FTN data echo, with the
// settings of vexline-ftn.txt in the door directory:
//
//   import-ftn [--packets DIR]  takes in the packets that arrived for the door
//   check-ftn                   says what the settings do, or what is wrong
//
// and the retraction that follows the removal of a line of this BBS.
#pragma once
#include "records/linerstore.h"

#include <cstdint>
#include <string>

namespace wallftn {

// Exit codes as vexline-wall's: 0 done, 1 failed, 2 bad settings, 4 busy.
int ImportFtn(const liner::WallFiles& files, const std::string& dir, const std::string& packets,
              const liner::LineFacts& now);
int CheckFtn(const std::string& dir);
// After line `number` was removed: its retraction, when the line is this
// BBS's own and the wall is in an echo. Says what it did on stderr.
void RetractRemoved(const liner::WallFiles& files, const std::string& dir, uint32_t number,
                    const liner::LineFacts& now);

} // namespace wallftn
