// CP437 and UTF-8 on a link whose caller's terminal speaks UTF-8.
#pragma once
#include <cstdint>
#include <string>

namespace pc::fossil {

// How one CP437 character goes out to a UTF-8 terminal: control characters
// (00h-1Fh, 7Fh) and plain ASCII as they are, the rest as the UTF-8 form of
// the character the PC shows.
struct Utf8Form {
    uint8_t length;
    uint8_t bytes[3];
};
const Utf8Form& Cp437AsUtf8(uint8_t ch);

// Turns UTF-8 from the caller back into CP437, one byte at a time; a
// character split across two reads is completed by the next. ASCII and
// control characters pass as they are; a character that CP437 does not
// have, and every malformed sequence, reads as '?'. A character whose CP437
// form is a control code (such as the arrow U+2190 for ESC) also reads as
// '?', so no typed symbol turns into a control key.
class Utf8Reader {
  public:
    void Feed(uint8_t b, std::string& out);
    void Reset() { need_ = 0; }

  private:
    void Finish(std::string& out);

    uint8_t need_ = 0; // continuation bytes still to come
    char32_t cp_ = 0;
    char32_t min_ = 0; // smallest code point of this length (overlong check)
};

} // namespace pc::fossil
