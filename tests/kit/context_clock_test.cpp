#include "kit/state/clocktext.h"
#include "tests/kit/fixtures.h"

#include "platform/pc/clock.h"

#include <gtest/gtest.h>

namespace {

class ClockText : public ::testing::Test {
  protected:
    void SetUp() override {
        kittest::ResetPc();
        pc::SetClock(&clock);
    }
    void TearDown() override { pc::SetClock(nullptr); }
    pc::FakeClock clock;
};

TEST_F(ClockText, DatesTwoDigitsEachWithTheYearsLastTwo) {
    struct Case {
        pc::DosDate date;
        const char* text;
    } cases[] = {
        {{2026, 1, 5, 1}, "01-05-26"},
        {{1994, 12, 21, 3}, "12-21-94"},
        {{2000, 10, 1, 0}, "10-01-00"},
        {{2109, 7, 31, 3}, "07-31-09"},
    };
    for (const auto& c : cases) {
        clock.SetDate(c.date);
        EXPECT_EQ(kit::DateText(), c.text);
    }
}

TEST_F(ClockText, TimesWithAndWithoutHundredths) {
    struct Case {
        pc::DosTime time;
        const char* text;
        const char* logText;
    } cases[] = {
        {{9, 5, 3, 7}, "09:05:03", "09:05:03.07"},
        {{16, 30, 5, 27}, "16:30:05", "16:30:05.27"},
        {{0, 0, 0, 0}, "00:00:00", "00:00:00.00"},
        {{23, 59, 59, 99}, "23:59:59", "23:59:59.99"},
    };
    for (const auto& c : cases) {
        clock.Set(c.time);
        EXPECT_EQ(kit::TimeText(), c.text);
        EXPECT_EQ(kit::LogTimeText(), c.logText);
    }
}

} // namespace
