// The entry routines of the caller-record editor. They read the local
// keyboard only and write with the local text output at the BIOS cursor,
// in the current local colours; the caller sees none of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

struct FieldEntry {
    std::string Text;
    bool Entered; // ended with Enter; false for Esc (Text is then the initial text)
};

// One line of text at (x, y), at most maxLen characters typed: starts as
// initial with the cursor after it. Left and Right move the cursor, Del
// and Backspace remove a character, Enter ends, Esc puts initial back and
// ends; a character 32 to 255 is inserted while there is room. Other
// extended keys are ignored.
FieldEntry EditText(uint8_t x, uint8_t y, size_t maxLen, std::string_view initial);
// As EditText, each typed character upper-cased. Meant for a password:
// the text is shown as one "*" per character, never in the clear.
FieldEntry EditUpper(uint8_t x, uint8_t y, size_t maxLen, std::string_view initial);
// As EditText, accepting only "-", "X" and "x" (taken as "X").
FieldEntry EditFlags(uint8_t x, uint8_t y, size_t maxLen, std::string_view initial);

struct NumberEntry {
    int64_t Value;
    bool Entered;
};
// A number at the cursor: writes current in decimal, then takes digits
// while fewer than limit characters are shown (a minus sign counts) and
// Backspace, until Enter or Esc. A negative value stays negative as long
// as its minus sign is shown.
NumberEntry EditNumber(int64_t current, uint8_t limit);

// Waits with the cursor hidden for Esc or a field letter "A" to "S" (either
// case) and returns it upper-cased. F1 to F10 meanwhile draw status pages
// 1 to 10; every other key is ignored.
char WaitFieldKey();

// A key of the local keyboard; an extended key is its scan code.
struct LocalKey {
    char Key;
    bool Extended;
};
LocalKey ReadLocalKey();

} // namespace console
