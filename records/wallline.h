// How a wall line looks wherever it is shown (the wall, the history's pages,
// the sysop's picker, the tool and the web page): each character of its text
// in the colour its writer chose, one colour number 1..15 per character at
// the same index. A character whose colour is missing or outside 1..15 takes
// the colour of the character before it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace liner {

// Characters side by side in one colour.
struct ColorRun {
    uint8_t color = 7;
    std::string text;
};

// The colour of a character whose colour byte is code: code when it is
// 1..15, else last. Either way it becomes last.
uint8_t CharColor(uint8_t code, uint8_t& last);

// The first `most` characters of text in runs of one colour. lastColor is
// the colour before the first character and ends as the colour of the last.
std::vector<ColorRun> LineRuns(std::string_view text, std::string_view colors, size_t most,
                               uint8_t& lastColor);

} // namespace liner
