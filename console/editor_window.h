// The caller-record editor's window on the local screen, drawn straight
// into video memory: the frame, the label line of every field with its
// shaded placeholder, and the values of a record.
#pragma once
#include "kit/state/exitinfo.h"

#include <string>

namespace console {

// The 78-character label line of a window row, 4 to 21.
std::string EditorLabelLine(uint8_t row);

// Frame and label lines, rows 2 to 23.
void DrawEditorWindow();

// The record's values from column 17 of their rows, as stored, nothing cut;
// the flag sets as the kit's flag texts; the hotkeys switch at column 69 of
// row 4. The password is never shown.
void ShowEditorValues(const kit::ExitInfoRecord& rec);

} // namespace console
