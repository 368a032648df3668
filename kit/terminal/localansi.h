// The sysop's copy of the ANSI sequences sent to the caller: colours, screen
// and line clears and cursor moves, turned into local console actions.
#pragma once
#include <cstdint>
#include <string_view>

namespace kit {

struct LocalAnsiState {
    uint8_t Foreground = 0; // 0-15, plus 16 while blinking
    uint8_t Background = 0; // 0-7
    bool Bold = false;
    bool Blink = false;
    bool HaveSaved = false;
    uint8_t SavedX = 1, SavedY = 1;
};
extern LocalAnsiState LocalAnsiColors;

// ANSI colour digit to PC colour (the same table maps both ways).
constexpr uint8_t AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The value of the leading decimal digits of the two characters at pos
// (0 when the first is not a digit).
uint8_t AnsiNumber(std::string_view seq, size_t pos);

// The letters that end a sequence: one of "ABCDfHJKmus".
constexpr bool IsAnsiFinal(char ch) {
    switch (ch) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'f':
    case 'H':
    case 'J':
    case 'K':
    case 'm':
    case 'u':
    case 's': return true;
    default: return false;
    }
}

// Sequence: from the "[" up to and including the final letter, no ESC.
void LocalAnsi(std::string_view sequence);
// What LocalAnsi does with the door's own SGR sequence for a colour
// (SgrSequence), without writing and reading the sequence.
void LocalColor(uint8_t background, uint8_t foreground, uint8_t blink);
void ResetLocalAnsi();

} // namespace kit
