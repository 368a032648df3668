#include "platform/fossil/utf8.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pc::fossil {
namespace {

std::string Out(uint8_t ch) {
    const Utf8Form& f = Cp437AsUtf8(ch);
    return std::string(reinterpret_cast<const char*>(f.bytes), f.length);
}

std::string Decode(const std::vector<std::string>& pieces) {
    Utf8Reader reader;
    std::string out;
    for (const std::string& p : pieces)
        for (unsigned char b : p) reader.Feed(b, out);
    return out;
}

TEST(Utf8Output, TerminalControlsAndAsciiPassGlyphsTranslate) {
    EXPECT_EQ(Out('A'), "A");
    EXPECT_EQ(Out(0x1B), "\x1b"); // ANSI sequences keep their ESC
    EXPECT_EQ(Out(0x0D), "\r");
    EXPECT_EQ(Out(0x07), "\x07");
    EXPECT_EQ(Out(0x0C), "\x0c");
    EXPECT_EQ(Out(0x00), std::string(1, '\0'));
    // Codes that no terminal acts on are shown as a BBS terminal shows them.
    EXPECT_EQ(Out(0x01), "\u263a");
    EXPECT_EQ(Out(0x18), "\u2191"); // the arrows of the door's prompts
    EXPECT_EQ(Out(0x19), "\u2193");
    EXPECT_EQ(Out(0x10), "\u25ba");
    EXPECT_EQ(Out(0x7F), "\u2302");
    EXPECT_EQ(Out(0xB0), "\u2591"); // light shade
    EXPECT_EQ(Out(0xFE), "\u25a0"); // the square of the door's notices
    EXPECT_EQ(Out(0x80), "\u00c7");
    EXPECT_EQ(Out(0xFF), "\u00a0");
}

TEST(Utf8RoundTrip, EveryPrintableCp437CharacterComesBack) {
    for (int ch = 0x20; ch < 0x100; ++ch) {
        if (ch == 0x7F) continue;
        EXPECT_EQ(Decode({Out(static_cast<uint8_t>(ch))}), std::string(1, static_cast<char>(ch)))
            << "CP437 " << std::hex << ch;
    }
}

struct DecodeCase {
    const char* name;
    std::vector<std::string> pieces;
    std::string cp437;
};

class Utf8Input : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Input, TranslatesToCp437) {
    EXPECT_EQ(Decode(GetParam().pieces), GetParam().cp437);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Input,
    testing::Values(DecodeCase{"Ascii", {"abc\r\x1b[A"}, "abc\r\x1b[A"},
                    DecodeCase{"Latin", {"\u00e9"}, "\x82"},
                    DecodeCase{"BoxDrawing", {"\u2554\u2550"}, "\xc9\xcd"},
                    DecodeCase{"SplitAcrossReads", {"\xe2", "\x96", "\x91z"}, "\xb0z"},
                    DecodeCase{"NoCp437Form", {"\u20ac."}, "?."},
                    DecodeCase{"FourByteCharacter", {"\U0001F600"}, "?"},
                    DecodeCase{"SymbolOfAControlCode", {"\u2190\u263a"}, "??"},
                    DecodeCase{"NoBreakSpace", {"\u00a0"}, "\xff"},
                    DecodeCase{"StrayContinuation",
                               {"\x80"
                                "a"},
                               "?a"},
                    DecodeCase{"CutShortByAscii",
                               {"\xe2\x96"
                                "A"},
                               "?A"},
                    DecodeCase{"CutShortByNewLead", {"\xe2\xc3\xa9"}, "?\x82"},
                    DecodeCase{"Overlong", {"\xc0\x80\xe0\x80\x80"}, "???"},
                    DecodeCase{"Surrogate", {"\xed\xa0\x80"}, "?"},
                    DecodeCase{"BeyondUnicode", {"\xf5\xf4\x90\x80\x80"}, "??"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

} // namespace
} // namespace pc::fossil
