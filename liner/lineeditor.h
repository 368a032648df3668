// The one-line editor of a new wall entry, working in place on the entry's
// row. The caller picks the colour of the next characters with the up and
// down arrows (shown in the prompt bar); every character keeps its colour in
// the colour string of slot NewSlot. Typing overwrites; at most four digits
// per line; Esc leaves the door.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace liner {

// Character i of the line stands at column columnBase + i of row. Returns
// the typed text on Enter; Esc ends the door (AbortEdit).
std::string EditWallLine(int columnBase, int row, int maxLength, std::string_view startText,
                         char fillChar, uint8_t fillColour);

// Step CurrentColor (15 wraps to 1, 1 to 15) and flash the arrow.
void ColorUp();
void ColorDown();
// code when it is 1..15, else the colour drawn last; the result becomes the
// colour drawn last.
uint8_t ColorAttr(uint8_t code);

// The prompt bar of the editor on the row of LightbarPos.
void DrawPromptBar();

// The most digits a line may hold.
constexpr int MaxDigits = 4;

constexpr const char* PromptText =
    "Press [ ] or [ ] to change color [             ] Enter to save line";
constexpr const char* CurrentColorText = "CURRENT COLOR";

} // namespace liner
