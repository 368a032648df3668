// The door for a caller without ANSI (the drop file's graphics flag off): a
// teletype's screen that reads from top to bottom. The wall as plain lines,
// name then line; a one-line menu answered by letter (plainmenu.h); the
// line typed at a plain prompt with Backspace; the help as plain text. The
// rules and the files are the ANSI door's: one line per visit, four digits
// and LengthLines characters a line, the macros, vexline.dat saved the same
// way. The local screen shows the same lines, in the colours of the wall.
#pragma once

namespace liner {

// The main screen of a cycle after the screen clear: title, wall, menu.
void DrawPlainScreen();
// Handles one key of the main menu; Esc (LinerState.LastKey) ends the
// cycle as in the ANSI menu.
void PlainMainMenuKey();

// The wall as lines: every filled slot, its name padded to the wall's name
// width, two blanks, the line with its macros expanded; the wall and the
// configuration as the cycle read them.
void DrawPlainWall();
// The help as text, until a key of either side (dropped); the next cycle
// draws the main screen again.
void ShowPlainHelp();

constexpr const char* PlainTitle = "\xFE VEX-LINER - the one-liner wall";
constexpr const char* EmptyWallText = "The wall is empty: yours can be its first line.";

} // namespace liner
