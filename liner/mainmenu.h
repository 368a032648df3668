// The lightbar main menu: add a line, help, quit; the sign sub-menu (name or
// handle) and the save sub-menu (save or abort) on the prompt bar.
#pragma once

namespace liner {

// Items: 1..3 the main menu, 4..7 the sub-menu options, in the order of the
// texts of vexline.cfg; 0 is item 1 drawn while adding is not allowed.
void HighlightItem(int item);
void PlainItem(int item);
// The three main-menu items, the selected one highlighted.
void DrawMainMenu();
// Puts the cursor where a redraw of the menu leaves it, behind the last
// item, after the wall and the words on the prompt bar.
void ParkMenuCursor();
// The grave accent: from the sysop (the caller's name is the sysop's in
// CONFIG.RA) it ends the cycle, and the next one lets the sysop add one
// more line; true then. From anybody else it does nothing.
bool SysopAddsALine();
// Handles one key of the main menu.
void MainMenu();
// The help screen with its animated prompt, until a key from the sysop or
// the caller (dropped); then the next cycle redraws everything.
void ShowHelp();

constexpr char GraveAccent = '`';
constexpr int HelpPromptColumn = 15, HelpPromptRow = 23;
constexpr int HelpFrameMs = 40;

} // namespace liner
