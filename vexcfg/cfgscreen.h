// Drawing the form and its values.
#pragma once
#include "platform/runtime/pstring.h"

#include <cstdint>
#include <string_view>

namespace vexcfg {

// Copies the stored form into the colour text screen and writes every value
// of the record over its field, between two waits for the display's retrace.
void DrawForm();

// Writes Text straight into the text screen at (Column, Row) in the local
// console's current colour. The cursor stays where it is.
void PutText(uint8_t column, uint8_t row, std::string_view text);

// A number as shown on the form: decimal, no leading zeros or blanks.
pc::PString<6> NumberText(int16_t value);

// What the macro switch shows: "ON" and a dot for 1, "OFF" for 0, nothing
// for any other value.
std::string_view MacrosText(uint8_t value);

// The cursor shapes of the fields (interrupt 10h, function 01h).
void FieldCursor(); // start line 1Fh, end line 0Dh
void NoCursor();    // start line 20h: no cursor

} // namespace vexcfg
