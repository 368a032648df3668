// The character set a message says it is written in (its CHRS kludge), and
// the translation of its text into CP437, the wall's character set.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ftn {

enum class Charset : uint8_t {
    Cp437,  // "CP437 2", "IBMPC 2", and whatever is not known: bytes kept as they are
    Utf8,   // "UTF-8 4"
    Latin1, // "LATIN-1 2", "ISO-8859-1 2"
    Ascii,  // "ASCII 1"
};

// The set a CHRS kludge's value names (the identifier before the level).
Charset CharsetOf(std::string_view chrs);

// The text in CP437; a character CP437 does not have becomes '?'.
std::string ToCp437(std::string_view text, Charset charset);

} // namespace ftn
