#include "kit/state/textroutines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kit::FlagsToText;
using kit::LowCaseChar;
using kit::ProperCase;
using kit::TrimLeft;
using kit::TrimRight;
using kit::UpCaseChar;
using kit::UpperText;

char C(int code) {
    return static_cast<char>(code);
}
int Code(char c) {
    return static_cast<unsigned char>(c);
}

TEST(UpCaseChar, MapsEveryAccentedLetterOfTheTable) {
    const int table[][2] = {{129, 154}, {130, 144}, {131, 65}, {132, 142}, {133, 65},
                            {134, 143}, {135, 128}, {136, 69}, {137, 69},  {138, 69},
                            {139, 73},  {140, 73},  {141, 73}, {145, 146}, {147, 79},
                            {148, 153}, {149, 79},  {150, 85}, {151, 85},  {152, 89},
                            {160, 65},  {161, 73},  {162, 79}, {163, 85},  {164, 165}};
    for (auto [from, to] : table) EXPECT_EQ(Code(UpCaseChar(C(from))), to) << from;
}

TEST(UpCaseChar, LettersAndOtherCodes) {
    for (int c = 0; c < 256; ++c) {
        bool accented = (c >= 129 && c <= 152 && c != 142 && c != 143 && c != 144 && c != 146 &&
                         c != 153 && c != 154) ||
                        (c >= 160 && c <= 164);
        if (accented) continue;
        int expected = (c >= 'a' && c <= 'z') ? c - 32 : c;
        EXPECT_EQ(Code(UpCaseChar(C(c))), expected) << c;
    }
}

TEST(LowCaseChar, MapsLettersAndUpperCaseAccents) {
    const int table[][2] = {{128, 135}, {142, 132}, {143, 134}, {144, 130},
                            {146, 145}, {153, 148}, {154, 129}, {165, 164}};
    for (auto [from, to] : table) EXPECT_EQ(Code(LowCaseChar(C(from))), to) << from;
    for (int c = 0; c < 256; ++c) {
        bool mapped = false;
        for (auto [from, to] : table) mapped = mapped || from == c;
        if (mapped) continue;
        int expected = (c >= 'A' && c <= 'Z') ? c + 32 : c;
        EXPECT_EQ(Code(LowCaseChar(C(c))), expected) << c;
    }
}

TEST(UpperText, UpperCasesAndDropsAccentsWithoutUpperForm) {
    EXPECT_EQ(UpperText("The Caf\x82 Board"), "THE CAF\x90 BOARD");
    EXPECT_EQ(UpperText("\x85la carte"), "ALA CARTE"); // a grave has no capital in CP437
    EXPECT_EQ(UpperText(""), "");
}

TEST(ProperCase, WordStartsAfterBlanksAndHyphensOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"JOHN SMITH-JONES", "John Smith-Jones"},
        {"mcDONALD", "Mcdonald"},
        {"o'BRIEN", "O'brien"},
        {"  two  blanks", "  Two  Blanks"},
        {"\x81"
         "ber \x9A",
         "\x9A"
         "ber \x9A"},             // u diaeresis at a word start, then lower-cased
        {"\x8E\x8E", "\x8E\x84"}, // A diaeresis inside a word goes to lower case
        {"X", "X"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ProperCase(c.in), c.out) << c.in;
}

TEST(FlagsToText, FlagOneFirst) {
    EXPECT_EQ(FlagsToText(0), "--------");
    EXPECT_EQ(FlagsToText(1), "X-------");
    EXPECT_EQ(FlagsToText(5), "X-X-----");
    EXPECT_EQ(FlagsToText(128), "-------X");
    EXPECT_EQ(FlagsToText(255), "XXXXXXXX");
}

TEST(Trim, BlanksOnlyAtTheirEnd) {
    EXPECT_EQ(TrimRight("  a b  "), "  a b");
    EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
    EXPECT_EQ(TrimLeft(TrimRight("   ")), "");
    EXPECT_EQ(TrimRight("tab\t"), "tab\t"); // only blanks are trimmed
}

} // namespace
