// The DateTime field of a packed message and the TZUTC kludge.
#include "ftn/ftntime.h"

#include <gtest/gtest.h>

namespace {

TEST(FtnTime, MessageTimesWriteAndReadBothForms) {
    const ftn::CivilTime t{2027, 1, 3, 2, 55, 50};
    EXPECT_EQ(ftn::FormatMessageTime(t), "03 Jan 27  02:55:50");
    const struct {
        const char* text;
        bool ok;
        ftn::CivilTime t;
    } cases[] = {
        {"03 Jan 27  02:55:50", true, {2027, 1, 3, 2, 55, 50}},
        {"31 Dec 99  23:59:59", true, {1999, 12, 31, 23, 59, 59}},
        {"01 jan 80  00:00:00", true, {1980, 1, 1, 0, 0, 0}},
        {"Sun  3 Jan 27 02:55", true, {2027, 1, 3, 2, 55, 0}},
        {"03 Foo 27  02:55:50", false, {}},
        {"32 Jan 27  02:55:50", false, {}},
        {"03 Jan 27  24:00:00", false, {}},
        {"03 Jan 27  -1:00:00", false, {}},
        {"03 Jan", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        auto got = ftn::ParseMessageTime(c.text);
        ASSERT_EQ(got.has_value(), c.ok) << c.text;
        if (!got) continue;
        EXPECT_EQ(ftn::SecondsFromCivil(*got), ftn::SecondsFromCivil(c.t)) << c.text;
    }
}

TEST(FtnTime, TzutcHasNoPlusAndReadsOneAnyway) {
    EXPECT_EQ(ftn::FormatTzutc(60), "0100");
    EXPECT_EQ(ftn::FormatTzutc(-300), "-0500");
    EXPECT_EQ(ftn::FormatTzutc(330), "0530");
    EXPECT_EQ(ftn::FormatTzutc(0), "0000");
    const struct {
        const char* text;
        std::optional<int> minutes;
    } cases[] = {{"0100", 60},           {"+0100", 60},          {"-0500", -300},
                 {"0530", 330},          {"100", std::nullopt},  {"2500", std::nullopt},
                 {"0160", std::nullopt}, {"ab00", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(ftn::ParseTzutc(c.text), c.minutes) << c.text;
    }
}

TEST(FtnTime, CivilDatesRoundTripAcrossCenturiesAndLeapDays) {
    for (int64_t s = -2208988800; s < 4102444800; s += 86400 * 37 + 3601) {
        EXPECT_EQ(ftn::SecondsFromCivil(ftn::CivilFromSeconds(s)), s);
    }
    const ftn::CivilTime leap = ftn::CivilFromSeconds(951782400); // 2000-02-29
    EXPECT_EQ(leap.year, 2000);
    EXPECT_EQ(leap.month, 2);
    EXPECT_EQ(leap.day, 29);
}

} // namespace
