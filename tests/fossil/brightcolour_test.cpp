// The colour translation of a UTF-8 link as plain functions: what a
// program's bytes become, fed one at a time.
#include "platform/fossil/brightcolour.h"

#include <gtest/gtest.h>

namespace {

using pc::fossil::BrightColours;

std::string Translate(BrightColours& b, std::string_view in) {
    std::string out;
    for (char c : in) b.Feed(static_cast<uint8_t>(c), out);
    return out;
}

TEST(BrightColours, BoldColoursGoOutAsBrightCodesAndTheRestAsItStands) {
    const struct {
        const char* what;
        const char* in;
        const char* out;
    } cases[] = {
        // The kit's sequences: bright digit, colour, background.
        {"dark grey", "\x1b[0;1;30;40mx", "\x1b[0;1;90;40mx"},
        {"yellow on blue, blinking", "\x1b[1;5;33;44m", "\x1b[1;5;93;44m"},
        {"light grey", "\x1b[0;0;37;40m", "\x1b[0;0;37;40m"},
        {"brown, blinking", "\x1b[0;5;33;44m", "\x1b[0;5;33;44m"},
        {"bright again after a reset", "\x1b[0;1;36m\x1b[0m\x1b[1;36m",
         "\x1b[0;1;96m\x1b[0m\x1b[1;96m"},
        // Bold on and off in sequences of their own.
        {"bold over a colour", "\x1b[36mA\x1b[1mB\x1b[22mC\x1b[0mD",
         "\x1b[36mA\x1b[1;96mB\x1b[22;36mC\x1b[0mD"},
        {"colour after bold", "\x1b[1m\x1b[32m", "\x1b[1m\x1b[92m"},
        {"bold over the terminal's colour", "\x1b[1mA\x1b[39mB", "\x1b[1mA\x1b[39mB"},
        {"bright codes as they are", "\x1b[1;97m\x1b[22m", "\x1b[1;97m\x1b[22m"},
        {"an empty field resets", "\x1b[1;31m\x1b[;33m", "\x1b[1;91m\x1b[;33m"},
        {"256 colours taken whole", "\x1b[1;38;5;33m\x1b[48;5;31m", "\x1b[1;38;5;33m\x1b[48;5;31m"},
        // Not colours: unchanged.
        {"a cursor position", "\x1b[1;30H\x1b[2J", "\x1b[1;30H\x1b[2J"},
        {"a private mode", "\x1b[?25l\x1b[>4;1m", "\x1b[?25l\x1b[>4;1m"},
        {"an escape without [",
         "\x1b"
         "M\x1b\x1b[1;30m",
         "\x1b"
         "M\x1b\x1b[1;90m"},
        {"a sequence broken by a line end", "\x1b[0;1\r\n\x1b[1;30m", "\x1b[0;1\r\n\x1b[1;90m"},
        {"CP437 text", "\xdb\xb1\x1b[1;34m\xfe", "\xdb\xb1\x1b[1;94m\xfe"},
        {"an overlong sequence", "\x1b[1;30;00000000000000000000000000000000m",
         "\x1b[1;30;00000000000000000000000000000000m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BrightColours b;
        EXPECT_EQ(Translate(b, c.in), c.out);
        EXPECT_FALSE(b.Holding());
    }
}

TEST(BrightColours, AnOpenSequenceIsHeldUntilItEndsOrIsReleased) {
    BrightColours b;
    EXPECT_EQ(Translate(b, "a\x1b[0;1;3"), "a");
    EXPECT_TRUE(b.Holding());
    EXPECT_EQ(Translate(b, "0;40mb"), "\x1b[0;1;90;40mb");
    EXPECT_EQ(Translate(b, "\x1b[1;3"), "");
    std::string out;
    b.Release(out);
    EXPECT_EQ(out, "\x1b[1;3");
    EXPECT_FALSE(b.Holding());
}

TEST(BrightColours, NoFeedAppendsMoreThanItsBound) {
    BrightColours b;
    std::string worst = "\x1b[";
    while (worst.size() < BrightColours::MostHeld - 1) worst += "1;";
    worst.resize(BrightColours::MostHeld - 1);
    for (const std::string& in : {worst + "m", worst + "\x1b", "\x1b[36m" + worst + "m"}) {
        BrightColours fresh;
        std::string all;
        for (char c : in) {
            std::string out;
            fresh.Feed(static_cast<uint8_t>(c), out);
            EXPECT_LE(out.size(), BrightColours::MostOut);
            all += out;
        }
        fresh.Release(all);
        EXPECT_GE(all.size(), in.size());
    }
}

} // namespace
