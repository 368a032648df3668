// What the door changed, handed back in the host's drop file: the caller's
// security and minutes left, taken from the EXITINFO.BBS the door leaves.
#pragma once
#include "kit/state/exitinfo.h"
#include "launcher/dropfile.h"

#include <string>

namespace launcher {

struct DoorOutcome {
    uint16_t security = 0;
    int minutesLeft = 0;
};

// The caller after the door: the record's security; the record's time
// limit (the minutes left at the start, moved by what the sysop gave or
// took) less the whole minutes spent in the door; never below 0.
DoorOutcome OutcomeOf(const kit::ExitInfoRecord& after, int minutesSpent);

// The drop file's text with line n replaced by value; every other byte,
// the line ends included, is kept. A file of fewer lines is left as it is.
std::string ReplaceLine(const std::string& text, size_t n, const std::string& value);

// DOOR.SYS: line 15 (security), 18 (seconds left) and 19 (minutes left).
// DOOR32.SYS: line 8 (security) and 9 (minutes left).
std::string WrittenBack(const std::string& text, DropFormat format, const DoorOutcome& outcome);

enum class WriteBackEnd {
    Written,   // the drop file holds the door's changes
    Unchanged, // the door changed nothing the drop file tells
    NoRecord,  // the door left no EXITINFO.BBS that can be read
    Failed,    // the drop file could not be read or replaced
};

struct WriteBackResult {
    WriteBackEnd end = WriteBackEnd::Failed;
    std::string message; // for every end but Written and Unchanged
};

// The write-back step: the door's record from exitInfo, the drop file as it
// is now, and the drop file with the door's changes written back.
WriteBackResult WriteBack(const std::string& dropFile, DropFormat format,
                          const std::string& exitInfo, int minutesSpent);

} // namespace launcher
