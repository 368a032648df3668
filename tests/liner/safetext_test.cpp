// Outside text made safe for the wall: control characters become "?", the
// text keeps its length, CP437 glyphs stay, and in names a whole colour
// code stays, one cut off by the end goes, and a broken one shows.
#include "records/safetext.h"

#include <gtest/gtest.h>

namespace {

struct SafeCase {
    const char* what;
    std::string in, line, name;
};

TEST(SafeText, ControlsBecomeStandInsAndColourCodesStayInNamesOnly) {
    const SafeCase cases[] = {
        {"plain text and CP437 glyphs", "Ann \xB3\xFA\xFF~", "Ann \xB3\xFA\xFF~",
         "Ann \xB3\xFA\xFF~"},
        {"every control and DEL", std::string("\x00\x01\x07\x08\x0a\x0d\x1b\x1f\x7f", 9),
         "?????????", "?????????"},
        {"an OSC title", "\x1b]0;x\x07", "?]0;x?", "?]0;x?"},
        {"a whole colour code", "\x0b[1Ea", "?[1Ea", "\x0b[1Ea"},
        {"lower-case digits, as the output reads them", "\x0b[0c", "?[0c", "\x0b[0c"},
        {"a code cut off by the end", "a\x0b[1", "a?[1", "a"},
        {"a code cut off after its Ctrl-K", "ab\x0b", "ab?", "ab"},
        {"a code cut off after its bracket", "ab\x0b[", "ab?[", "ab"},
        {"a code with other characters", "\x0b[G1\x0b[1\x1b", "?[G1?[1?", "?[G1?[1?"},
        {"Ctrl-K without a bracket",
         "\x0b"
         "1E",
         "?1E", "?1E"},
        {"two codes side by side", "\x0b[01\x0b[0F", "?[01?[0F", "\x0b[01\x0b[0F"},
    };
    for (const SafeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(liner::SafeLineText(c.in), c.line);
        EXPECT_EQ(liner::SafeNameText(c.in), c.name);
    }
}

} // namespace
