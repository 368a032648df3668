// The UTF-8 translation of the driver. What the caller's terminal sends
// becomes CP437, one byte for each character at most, and no typed symbol
// becomes a control character; every CP437 character the door sends comes
// back as itself when the terminal echoes it (the glyphs of control codes
// as '?').
#include "fuzz/support/fuzzpc.h"
#include "platform/fossil/utf8.h"
#include "platform/pc/cp437.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pc::fossil::Utf8Reader reader;
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        const size_t before = out.size();
        reader.Feed(data[i], out);
        fuzz::Check(out.size() - before <= 4, "one byte made more than one character");
        for (size_t k = before; k < out.size(); ++k) {
            const uint8_t c = static_cast<uint8_t>(out[k]);
            // A control character only ever comes from that ASCII byte itself.
            if (c < 32 || c == 127)
                fuzz::Check(data[i] == c, "a symbol read as a control character");
        }
    }
    fuzz::Check(out.size() <= size, "more characters than bytes");

    // The way out and back: the door's CP437 in the input, as a UTF-8
    // terminal gets it and echoes it.
    pc::fossil::Utf8Reader echo;
    for (size_t i = 0; i < size; ++i) {
        const pc::fossil::Utf8Form& form = pc::fossil::Cp437AsUtf8(data[i]);
        std::string back;
        for (uint8_t k = 0; k < form.length; ++k) echo.Feed(form.bytes[k], back);
        fuzz::Check(back.size() == 1, "a character that does not come back as one");
        // The glyphs of control codes a terminal does not act on (the
        // arrows, the triangles) go out as symbols and read back as '?'.
        const uint8_t want =
            (data[i] < 32 || data[i] == 127) && !pc::IsTerminalControl(data[i]) ? '?' : data[i];
        fuzz::Check(static_cast<uint8_t>(back[0]) == want, "a character that comes back changed");
    }
    return 0;
}
