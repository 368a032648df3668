// The one-line editor of a new wall entry, working in place on the entry's
// row. The caller picks the colour of the next characters with the up and
// down arrows (shown in the prompt bar); every character keeps its colour in
// the colour string of the new entry (LinerState.NewEntry). Typing overwrites; at most four digits
// per line; Esc leaves the door. What a key does to the line is LineEdit's
// (lineedit.h); this side reads the keys, draws what LineEdit says and keeps
// the door's copies: the entry's colour string and CurrentColor after every
// key, ColorBuffer at the end.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace liner {

// Character i of the line stands at column columnBase + i of row. Returns
// the typed text on Enter; Esc ends the door (AbortEdit).
std::string EditWallLine(int columnBase, int row, int maxLength, std::string_view startText,
                         char fillChar, uint8_t fillColour);

// code when it is 1..15, else the colour drawn last; the result becomes the
// colour drawn last.
uint8_t ColorAttr(uint8_t code);

// The prompt bar of the editor on the row of LightbarPos.
void DrawPromptBar();

constexpr const char* PromptText =
    "Press [ ] or [ ] to change color [             ] Enter to save line";
constexpr const char* CurrentColorText = "CURRENT COLOR";

} // namespace liner
