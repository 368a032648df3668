// The wall on the main screen: up to 13 lines that callers left, each signed
// with a name or handle and drawn character by character in the colours its
// writer chose, and the placing of a new entry.
#pragma once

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

constexpr int WallNameWidth = 16; // names on the wall, whatever LengthNames says
constexpr char DotChar = '\xFA';

} // namespace liner
