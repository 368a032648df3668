// The state of the line editor as a plain value: the text typed so far, the
// colour number of every character, the cursor, the colour of the next
// character and the digit count. Apply takes one key as the door's key
// reader gives it, changes the value and says what the screen has to show
// again; it draws nothing. The drawing, the key reading and the copies of
// the result in the door's records are the editor's screen side
// (lineeditor.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace liner {

// One key as ReadDoorKey returns it: a character, or with extended set the
// scan code of a cursor or function key.
struct EditKey {
    char code = 0;
    bool extended = false;
};

// The arrow of the prompt bar that flashes when the colour steps.
enum class ColorArrow : uint8_t { None, Up, Down };

// Whether the edit goes on, ended with Enter or was given up with Esc.
enum class EditEnd : uint8_t { Editing, Done, Aborted };

// What the screen shows again after a key, in this order: the flashing
// arrow (with the colour name in the colour the picker had before the key);
// characters tailFrom to the end of the line and the fill character behind
// them; then, before the next key, character `character`. A position of 0
// means none. Characters are numbered from 1.
struct LineRedraw {
    ColorArrow arrow = ColorArrow::None;
    int16_t colorBefore = 0;
    size_t tailFrom = 0;
    size_t character = 0;
    EditEnd end = EditEnd::Editing;
};

// The most digits a line may hold.
constexpr int MaxDigits = 4;

struct LineEdit {
    std::string text;     // the line so far
    std::string colors;   // colour number of character i at index i - 1
    size_t cursor = 0;    // the number of characters left of the cursor
    int16_t color = 1;    // colour number of the next typed character
    int digits = 0;       // digits 0..9 typed and not taken out again
    size_t maxLength = 0; // the most characters the line takes
    std::string start;    // the text the edit began with; Esc goes back to it

    LineRedraw Apply(EditKey key);
};

// An edit of startText (its first 255 characters) with the cursor at its
// end, no colours and no digits counted; maxLength is held within 0..255.
LineEdit StartEdit(std::string_view startText, int maxLength, int16_t color);

// What the first pass shows: the character left of the cursor.
LineRedraw FirstRedraw(const LineEdit& edit);

// The colour after and before `color` in the picker: 15 wraps to 1, 1 to 15.
int16_t ColorUp(int16_t color);
int16_t ColorDown(int16_t color);

} // namespace liner
