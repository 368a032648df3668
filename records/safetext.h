// Text that came from outside the door (names and handles from the BBS's
// files, names and lines that other callers left in vexline.dat, the menu
// texts of a vexline.cfg that may have been made by hand) made safe
// to show: a control character (0-31 or 127) would act on the viewer's
// terminal (set its title, make it answer, move or clear its screen), so
// each one is shown as "?" instead. The stand-in keeps the text's length,
// so a line stays aligned with its colour string and a name with its
// padding, and it looks the same on an ANSI, a plain and a UTF-8 terminal
// and on the local screen. CP437 glyphs 128-255 stay as they are.
#pragma once
#include <string>
#include <string_view>

namespace liner {

constexpr char ControlStandIn = '?';

// The character itself, or the stand-in for a control character.
char SafeChar(char ch);
// A wall line (or a macro's value in one): every control character replaced.
// The line is drawn one character at a time, so a colour code cannot work
// in it and its Ctrl-K is a control like the others.
std::string SafeLineText(std::string_view text);
// A name on the wall or a menu text: the same, except that a whole embedded
// colour code (Ctrl-K, "[", two hexadecimal digits) stays, as the door's
// output turns it into a colour and never sends its Ctrl-K, and that a code
// cut off by the end of the text (when a name is cut to its width) is left
// out, as the output would show nothing of it either.
std::string SafeNameText(std::string_view text);

} // namespace liner
