// The one-line menus of a caller without ANSI: the options' texts from
// vexline.cfg in a row, each with the key that picks it in brackets, and
// the choice by that key. An option's key is the first letter of its first
// word that no other option of the menu has ("[A]dd a line  [H]elp
// [Q]uit", "Sign with [N]ame  Sign with [H]andle"); when the texts leave no
// such letters, or the same one twice, the options are numbered instead
// ("[1] Sign with name  [2] Sign with name").
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace liner {

struct PlainOption {
    std::string text; // as the caller reads it: no colour codes, no blanks around it
    char key = 0;     // upper case: a letter, or a digit
};

struct PlainMenu {
    std::vector<PlainOption> options;
    std::string line; // the options with their keys, then ": "
};

// The main menu's fourth option, the pages of the wall's history (pager.h):
// vexline.cfg has no text for it. Its own word, as "Help" takes the H.
constexpr const char* PlainHistoryText = "Wall history";

PlainMenu MakePlainMenu(const std::vector<std::string_view>& texts);
// The option (1-based) a key picks, either case; 0 for none.
int PlainPick(const PlainMenu& menu, char key);

// The main menu (vexline.cfg's add a line, help and quit, then the wall's
// history), the sign choice (name, handle) and the save choice (save,
// abort) of vexline.cfg's texts.
PlainMenu PlainMainMenu();
PlainMenu PlainSignMenu();
PlainMenu PlainSaveMenu();

// Shows the menu's line and waits for a key that picks an option; the
// option's text follows on the line. Keys that pick nothing are dropped.
// Returns the option, or 0 for Esc.
int AskPlain(const PlainMenu& menu);
// The option's text after the menu's line, and the line end.
void EchoPlainChoice(const PlainMenu& menu, int option);

} // namespace liner
