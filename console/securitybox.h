// The NEW SECURITY box (Alt-S): the sysop types the caller's new security
// level into a small box on the local screen.
#pragma once
#include <cstdint>
#include <string>

namespace console {

// The entry field: at most five digits.
struct SecurityEntry {
    uint32_t Value = 0;
    uint8_t Count = 0; // digits in the field
};
constexpr uint8_t SecurityDigits = 5;
// The field starts with the current level.
SecurityEntry StartSecurityEntry(uint16_t level);

enum class EntryStep { Continue, Accept, Cancel };
// One key: a digit while there is room adds it, Backspace removes the last,
// Enter accepts, Esc cancels, anything else is ignored. Echo receives what
// to write at the cursor.
EntryStep SecurityEntryKey(SecurityEntry& entry, char key, std::string& echo);

// The level an accepted entry sets. Five digits reach 99999; the level is a
// 16-bit field, so a larger value is held at 65535 rather than wrapped to an
// unrelated low level.
uint16_t EnteredLevel(const SecurityEntry& entry);

// Tells the caller, draws the box, reads the local keyboard until Enter or
// Esc and sets the new level on Enter; the hotkey has the main screen
// rebuilt afterwards.
void SecurityBox();

} // namespace console
