// The wall's colours as pipe codes, out and in.
#include "ftn/pipecodes.h"

#include <gtest/gtest.h>

namespace {

// Colours written as digits 1-9 and letters a-f, as the tables read best.
std::string C(std::string_view digits) {
    std::string out;
    for (char d : digits) out += static_cast<char>(d <= '9' ? d - '0' : d - 'a' + 10);
    return out;
}

TEST(PipeCodes, OutgoingTextHasACodeAtEveryChangeOfColour) {
    const struct {
        const char* text;
        std::string colors;
        const char* coded;
    } cases[] = {
        {"abc", C("444"), "|04abc"},
        {"abc", C("4c4"), "|04a|12b|04c"},
        {"", "", ""},
        // no colours at all: the wall's plain grey
        {"ab", "", "|07ab"},
        // a missing or bad colour keeps the one before
        {"abcd", C("9") + std::string("\0\x10", 2) + C("2"), "|09abc|02d"},
        // a blank keeps the colour before it; the next character says its own
        {"a b", C("4f2"), "|04a |02b"},
        {" a", C("f2"), "|15 |02a"},
        // a literal pipe before two digits gets the colour again after it
        {"|12", C("777"), "|07||0712"},
        {"|1x", C("777"), "|07|1x"},
        {"a|", C("77"), "|07a|"},
    };
    for (const auto& c : cases) EXPECT_EQ(ftn::EncodePipeText(c.text, c.colors), c.coded) << c.text;
}

TEST(PipeCodes, IncomingCodesBecomeColoursAndControlsDropOut) {
    const struct {
        const char* coded;
        const char* text;
        std::string colors;
    } cases[] = {
        {"|04a|12b", "ab", C("4c")},
        {"plain", "plain", C("77777")},
        {"|15x|00y", "xy", C("ff")},             // black keeps the colour before
        {"|03x|16y|23z|31w", "xyzw", C("3333")}, // backgrounds and blink only drop out
        {"|99a|2", "a|2", C("777")},             // higher numbers too; a lone digit is text
        {"||0712", "|12", C("777")},
        {"\x1b[1;31mred\x1b[0m", "red", C("777")}, // ANSI never reaches the wall
        {"a\x1b[", "a", C("7")},
        {"a\x1b"
         "b",
         "ab", C("77")},
        {"\x1b[2Jx", "x", C("7")},
        {"\x1b]0;title\x07x", "x", C("7")}, // a terminal's title is no text either
        {"a\tb\x07\x7f\x0c"
         "c\x01",
         "abc", C("777")},
        {"\x1b[1\x01m", "m", C("7")},               // a broken sequence ends where it breaks
        {"\xb0\xdb\xfe", "\xb0\xdb\xfe", C("777")}, // CP437's graphics stay
    };
    for (const auto& c : cases) {
        const ftn::ColouredText got = ftn::DecodePipeText(c.coded, 65);
        EXPECT_EQ(got.text, c.text) << c.coded;
        EXPECT_EQ(got.colors, c.colors) << c.coded;
    }
    EXPECT_EQ(ftn::DecodePipeText(std::string(200, 'x'), 65).text.size(), 65u);
    EXPECT_EQ(ftn::PlainText("|12Joe |03Caller", 25), "Joe Caller");
}

TEST(PipeCodes, EveryLineOfTheWallComesBackInItsColours) {
    // Every character and every colour, in runs and one by one.
    std::string text, colors;
    for (int i = 0; i < 65; ++i) {
        const int printable = i % 5 == 0 ? 0x80 + i : 0x21 + (i * 37) % 94;
        text += static_cast<char>(i % 3 == 0 ? ' ' : i % 7 == 0 ? '|' : printable);
        colors += static_cast<char>(1 + (i / 2) % 15);
    }
    text[10] = '|';
    text[11] = '1';
    text[12] = '2';
    const ftn::ColouredText back = ftn::DecodePipeText(ftn::EncodePipeText(text, colors), 65);
    ASSERT_EQ(back.text, text);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ') {
            EXPECT_EQ(back.colors[i], colors[i]) << "at " << i;
        }
}

} // namespace
