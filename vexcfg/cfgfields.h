// The fields of the form: the key reader, the numeric fields with their wrap
// rules, the text fields and the macro switch.
#pragma once
#include "vexcfg/cfgstate.h"

#include <cstdint>

namespace vexcfg {

// Reads keys from the local keyboard, a..z made upper case, until one is in
// keys; keeps it in LastKey and returns it. An extended key reads as 0 and
// then its scan code, and only the scan code can be in a set.
char WaitKeyIn(const KeySet& keys);

// The ranges of the numeric fields. A step below the range gives its upper
// end, a step above it the lower end.
enum class NumberRange : uint8_t {
    Position,   // columns and rows: 0..80
    Color,      // ForegroundBar, Foreground, FirstColor: 1..15
    Background, // BackgroundBar: 1..7
    NameLength, // LengthNames: 1..40
    LineLength, // LengthLines: 1..80
    MaxNumbers, // MaxNumbers: 1..LengthLines
};
int16_t WrapNumber(NumberRange range, int value);

// How a numeric field shows its value while it is being changed.
enum class NumberColors : uint8_t {
    Plain,  // light grey on black
    Own,    // the value as foreground on black
    BarBack // ForegroundBar on the value as background
};

struct NumberField {
    uint16_t offset; // of the 16-bit value in the record
    uint8_t column, row;
    NumberRange range;
    NumberColors colors;
};

// The value of a numeric field in Config (the record is packed, so values
// are copied, never pointed at).
int16_t NumberValue(const NumberField& field);
void SetNumberValue(const NumberField& field, int16_t value);

// One numeric field: shows the value, and changes it with the left and right
// arrows until Enter (or F1, F2) redraws the form and returns. Esc saves and
// ends the program.
void StepNumber(const NumberField& field);

// The numeric fields in the order the sysop walks them: the column and row
// of each position entry, then ForegroundBar, BackgroundBar, Foreground,
// FirstColor, LengthNames, LengthLines and MaxNumbers.
constexpr int PositionFieldCount = 2 * liner::PositionCount;
extern const NumberField PositionFields[PositionFieldCount];
extern const NumberField ForegroundBarField, BackgroundBarField, ForegroundField, FirstColorField,
    LengthNamesField, LengthLinesField, MaxNumbersField;

// Edits text Index (1..7) of the record in place at (Column, Row): insert
// mode, at most 18 characters. Enter stores the text and redraws the form;
// Esc saves the record without this text and ends the program.
void EditCfgText(uint8_t column, uint8_t row, int index);

// The macro switch at (Column, Row): Space toggles it until Enter or Esc.
// Returns the new value; the form is not redrawn.
uint8_t ToggleField(uint8_t column, uint8_t row);

} // namespace vexcfg
