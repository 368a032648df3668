// A short word to the caller about what the door is doing or why it does
// not do what was asked: on the prompt bar for an ANSI caller (in place of
// what stood there, the cursor behind the text), on a line of its own for a
// caller without ANSI. The local screen shows the same.
#pragma once
#include <cstdint>
#include <string_view>

namespace liner {

// The caller has no ANSI: the teletype door of plaindoor.h.
bool PlainCaller();

void Notice(std::string_view text, uint8_t foreground);

// The words themselves.
constexpr const char* SpentLineText = "\xFE One line per visit: yours is already on the wall";
constexpr const char* SavingText = "\xFE Saving your line: another node is writing the wall...";

} // namespace liner
