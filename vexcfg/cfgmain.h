// The program vexcfg: start-up, the form, and the walk through its fields.
#pragma once

#define VEXCFG_VERSION VEX_VERSION // from the build; the form's title says it too

namespace vexcfg {

constexpr int FieldCount = 35;

// The body of the program after the start-up of the libraries: loads the
// record, draws the form and walks the fields until Esc ends the program.
void VexCfgMain();

// Walks the 35 fields for ever, in the form's order: the seven texts, the
// column and row of each of the ten positions, ForegroundBar, BackgroundBar,
// Foreground, FirstColor, LengthNames, LengthLines, the macro switch and
// MaxNumbers. Ends only through SaveAndQuit.
[[noreturn]] void FieldWalk();

// The cursor shape found at start-up, given back when the program ends.
void RestoreStartCursor();

} // namespace vexcfg
