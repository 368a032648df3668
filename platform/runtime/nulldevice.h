// The null device (DOS's NUL): reads find nothing, writes go nowhere. For
// the standard streams of a child program that must reach no terminal.
#pragma once

namespace pc {

// A descriptor open on the null device for reading and writing, the same
// one for the program's whole life (never closed); -1 when the device cannot
// be opened.
int NullDevice();

} // namespace pc
