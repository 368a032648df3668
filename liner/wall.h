// The wall on the main screen: up to 13 lines that callers left, each signed
// with a name or handle and drawn character by character in the colours its
// writer chose, and the placing of a new entry.
#pragma once
#include "records/linerstore.h"
#include "records/wallline.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace liner {

// Reloads the door's files (so lines other nodes saved appear) and draws
// every filled slot; a first empty slot shows as 16 dots in the name column.
void DrawWall();
// Places the caller's new entry: a free slot (scrolling a full wall), the
// signature, the placeholder, then the line editor. The entry stays in
// memory until the main menu saves it.
void AddLine();
// Drops slot 1 of a full wall in memory, moves the others up and redraws
// the wall. vexline.dat is not touched: the save of the new line scrolls a
// full wall on disk, and a line that is never saved takes nobody's place.
void ScrollWall();

// Draws the filled slots of a wall at the wall's places; a first empty slot
// shows as 16 dots in the name column. Over a wall already on the screen
// each line is followed by blanks to the full width.
void DrawSlots(const LinerStoreRecord& wall, bool overOldWall);

// A wall line as every screen of the door shows it: macro words expanded
// for the caller who looks (when they are on), control characters as "?",
// at most `most` characters, in runs of their colours. lastColor is the
// colour before the first character and ends as the colour of the last.
std::vector<ColorRun> ShownRuns(std::string_view text, std::string_view colors, size_t most,
                                uint8_t& lastColor);
// Writes those runs at the cursor as the wall always has: each character
// with a colour write of its own, the whole line handed over at once.
// Returns the characters written.
size_t DrawLine(std::string_view text, std::string_view colors, size_t most, uint8_t& lastColor);

// A name from outside fitted to its width and made safe, as the wall shows
// names.
std::string ShownName(std::string_view name, int width);

constexpr int WallNameWidth = 16; // names on the wall, whatever LengthNames says
constexpr char DotChar = '\xFA';

} // namespace liner
