// Macro words in wall lines ("@NAME@" and the others) expand, each time the
// wall is drawn, to facts about the caller who looks at it; the stored line
// keeps the words. The expansion works on a copy of a line and keeps its
// colours aligned with it: every inserted character gets colour 7. Both are
// cut at 255 characters.
#pragma once
#include <string>
#include <string_view>

namespace liner {

// Replaces the thirteen macro words in text, in their fixed order; colors
// holds the colour of each character of text.
void ExpandMacros(std::string& text, std::string& colors);
// Replaces every occurrence of Word in Text by Value, ignoring the case of
// a..z, and deletes and inserts the matching colour bytes in colors.
// The search goes on after each inserted value, so a value that holds the
// word itself is inserted once and not expanded again.
std::string ReplaceWord(std::string_view text, std::string_view word, std::string_view value,
                        std::string& colors);
// a..z made A..Z; every other character unchanged.
std::string UpperAscii(std::string_view text);

} // namespace liner
