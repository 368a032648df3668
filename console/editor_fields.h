// The fields of the caller's EXITINFO.BBS record that the caller-record
// editor changes: one row of the editor's window per key letter, with the
// field's offset in the record, its entry width and its stored form.
#pragma once
#include "kit/state/exitinfo.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

enum class FieldKind : uint8_t {
    Text,     // a string, typed with EditText
    Password, // the check value of a password, typed with EditUpper
    Number,   // an integer, typed with EditNumber
    Flags,    // one flag set, typed with EditFlags
    Hotkeys,  // bit 0 of the second attribute byte, toggled
};

struct EditorField {
    char Key;            // "A" to "S"
    uint8_t Row;         // row of the window that shows it
    const char* Label;   // the label before the value: "[A] Username : "
    FieldKind Kind;      //
    uint16_t Offset;     // in the record
    uint8_t EntryWidth;  // characters, or digits of a number
    uint8_t StoredWidth; // a string's most characters; a number's bytes
    uint8_t Placeholder; // shaded cells after the label (0: none)
    bool Signed = false; // a signed number
};

constexpr uint8_t ValueColumn = 17;   // where every value starts
constexpr uint8_t HotkeysColumn = 69; // the hotkeys switch, on the first row
constexpr char Shade = '\xB1';        // a free cell of an entry field
constexpr size_t PasswordWidth = 16;

// The field of a key letter "A" to "S"; nullptr for any other key.
const EditorField* FindEditorField(char key);
// All fields, in key order.
const EditorField* EditorFields();
constexpr int EditorFieldCount = 19;

// A string field's stored text.
std::string FieldText(const kit::ExitInfoRecord& rec, const EditorField& field);
// Stores typed text in a string field: cut to the field's stored width,
// then without its trailing blanks. Bytes past the new length stay.
void StoreFieldText(kit::ExitInfoRecord& rec, const EditorField& field, std::string_view typed);

// A number field's stored value.
int64_t FieldNumber(const kit::ExitInfoRecord& rec, const EditorField& field);
// Stores a typed value, held to the range of the field's type (five digits
// reach 99999, more than a 16-bit field holds: such a value is held at the
// highest, not wrapped to an unrelated low one). Returns what was stored.
int64_t StoreFieldNumber(kit::ExitInfoRecord& rec, const EditorField& field, int64_t value);

// Flag set 1 to 4 (A to D) of a flag field.
int FlagSet(const EditorField& field);
// The flag byte of an edited flag text: bit i-1 for an "X" at position i.
uint8_t FlagsFromText(std::string_view text);
// Inverts the hot-keys bit; the other seven bits stay.
void ToggleHotkeys(kit::ExitInfoRecord& rec);

// The check value EXITINFO.BBS stores for a password typed in upper case:
// the CRC register started at FFFFFFFFh over the typed characters (at most
// sixteen), without a final inversion.
uint32_t PasswordCheckValue(std::string_view typed);

} // namespace console
