// Line noise for the caller (Alt-G): a burst of random characters at a
// random place of the caller's screen.
#pragma once
#include <cstdint>
#include <random>
#include <string>

namespace console {

struct GarbleBurst {
    uint8_t Row;      // 0..23
    uint8_t Column;   // 0..79
    std::string Text; // 0..59 characters, each of code 0..254
};

// One burst, every part drawn uniformly from its range.
GarbleBurst MakeGarble(std::mt19937& random);

// Moves the caller's cursor to a random place and sends a random burst in
// light grey on black; the local screen shows it too.
void Garble();

} // namespace console
