// The line of a caller without ANSI, typed at a plain prompt: every
// accepted character is echoed, Backspace takes the last one back ("\b \b"),
// Enter ends the line, Esc leaves the door (AbortEdit). The rules are the
// line editor's (lineedit.h): at most maxLength characters, four digits;
// cursor and colour keys are not offered, so every character gets the
// colour the picker starts at.
#pragma once
#include <string>

namespace liner {

// Writes the colours of the line into the colour string of slot
// LinerState.NewSlot, as the line editor does; returns the line.
std::string PlainEditLine(int maxLength);

} // namespace liner
