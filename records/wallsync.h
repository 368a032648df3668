// The wall and its history kept in step, inside the wall's locked save.
// Every line on the wall is in the history: a save finds the wall's lines
// among the newest records, and lines it does not find (saved before the
// history began, by a program that keeps none, or while the history could
// not be written) are added to it as found on the wall. A save killed after
// its line went into the history and before the wall was replaced is
// completed by the next save: its records name the wall they were made
// for (WallBefore), and when that is the wall on disk the lines are placed
// as the killed save would have placed them. A removal killed the same way
// is completed too. Otherwise the wall on disk is taken as it is (a wall a
// sysop cleared stays clear), and in the usual case its bytes are kept.
#pragma once
#include "records/history.h"
#include "records/linerstore.h"

#include <cstdint>
#include <vector>

namespace liner {

// The wall with the history's number of each of its filled slots, and the
// newest records of the history as read once for the save.
struct NumberedWall {
    LinerStoreRecord wall;
    std::vector<uint32_t> numbers;  // slot 1 first; 0 for a line not in the history
    std::vector<HistoryEntry> tail; // the newest records, oldest first
    uint32_t lastSerial = 0;        // the highest message serial among them (and those added)
};

// The history's lines of the wall, from the newest records back.
NumberedWall NumberWall(HistoryFile& history, const LinerStoreRecord& wall);

// Completes a killed save, adds the wall's lines that the history lacks
// (found: the facts of this save) and takes removed lines off the wall.
// False when the history could not be written.
bool BringInStep(HistoryFile& history, NumberedWall& wall, const LineFacts& found);

// Places an entry as a save does (first free slot, scrolling a full wall),
// keeping the numbers along.
int PlaceNumbered(NumberedWall& wall, const WallEntry& entry, uint32_t number);
// A removed line leaves the wall: the slots after it move up and the
// next-newest shown line older than the wall's lines comes in at the top.
void TakeOffWall(HistoryFile& history, NumberedWall& wall, uint32_t number);
// A line put back returns to the wall when it is among the 13 newest of
// the wall's lines and itself (a full wall drops its oldest).
void PutBackOnWall(NumberedWall& wall, const HistoryEntry& line);

// Marks a line removed or put back and takes it off the wall or puts it
// back there. False when the history has no such line or cannot be written.
bool ModerateInStep(HistoryFile& history, const Moderation& m, NumberedWall& w);

// The serial number for the next message id of a line saved at savedUtc:
// the time, or one more than the highest so far when that is not lower;
// it becomes the highest.
uint32_t NextSerial(NumberedWall& wall, int64_t savedUtc);

} // namespace liner
