#include "platform/pc/clock.h"

#include <ctime>
#include <sys/time.h>

namespace pc {

namespace {

class SystemClock : public Clock {
  public:
    // The supervision tick asks for the time at every output piece: it is
    // read from the coarse real-time clock (a few milliseconds' resolution,
    // finer than the PC's 55 ms tick) and the local time is worked out once
    // a second (the zone's offset changes only at whole seconds).
    DosTime Time() override {
        timespec tv{};
        clock_gettime(CLOCK_REALTIME_COARSE, &tv);
        if (tv.tv_sec != second_) {
            tm lt{};
            localtime_r(&tv.tv_sec, &lt);
            second_ = tv.tv_sec;
            time_.hour = static_cast<uint8_t>(lt.tm_hour);
            time_.minute = static_cast<uint8_t>(lt.tm_min);
            time_.second = static_cast<uint8_t>(lt.tm_sec > 59 ? 59 : lt.tm_sec);
        }
        DosTime t = time_;
        t.hundredths = static_cast<uint8_t>(tv.tv_nsec / 10000000);
        return t;
    }
    DosDate Date() override {
        time_t now = time(nullptr);
        tm lt{};
        localtime_r(&now, &lt);
        DosDate d;
        d.year = static_cast<uint16_t>(lt.tm_year + 1900);
        d.month = static_cast<uint8_t>(lt.tm_mon + 1);
        d.day = static_cast<uint8_t>(lt.tm_mday);
        d.dayOfWeek = static_cast<uint8_t>(lt.tm_wday);
        return d;
    }
    UtcReading Utc() override {
        const time_t now = time(nullptr);
        tm lt{};
        localtime_r(&now, &lt);
        return {static_cast<int64_t>(now), static_cast<int16_t>(lt.tm_gmtoff / 60)};
    }
    int64_t MonotonicMs() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }

  private:
    time_t second_ = -1;
    DosTime time_;
};

SystemClock systemClock;
Clock* current = &systemClock;

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysIn(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && IsLeap(y)) ? 29 : days[(m - 1) % 12];
}

} // namespace

int64_t CoarseMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Clock& TheClock() {
    return *current;
}
void SetClock(Clock* clock) {
    current = clock ? clock : &systemClock;
}

FakeClock::FakeClock(DosDate d, DosTime t) : date_(d), msOfDay_(0) {
    Set(t);
}

void FakeClock::Set(DosTime t) {
    msOfDay_ = ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.hundredths * 10;
}

DosTime FakeClock::Time() {
    DosTime t;
    int64_t ms = msOfDay_;
    t.hour = static_cast<uint8_t>(ms / 3600000);
    t.minute = static_cast<uint8_t>(ms / 60000 % 60);
    t.second = static_cast<uint8_t>(ms / 1000 % 60);
    t.hundredths = static_cast<uint8_t>(ms / 10 % 100);
    return t;
}

DosDate FakeClock::Date() {
    return date_;
}

UtcReading FakeClock::Utc() {
    return {DaysFromCivil(date_.year, date_.month, date_.day) * 86400 + msOfDay_ / 1000, 0};
}

// The days of a date counted in eras of 400 years, which repeat exactly.
int64_t DaysFromCivil(int year, int month, int day) {
    const int64_t y = year - (month <= 2);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DosDate CivilFromDays(int64_t days) {
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    DosDate d;
    d.year = static_cast<uint16_t>(yoe + era * 400 + (month <= 2));
    d.month = static_cast<uint8_t>(month);
    d.day = static_cast<uint8_t>(day);
    d.dayOfWeek = static_cast<uint8_t>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    return d;
}

void FakeClock::Advance(int64_t ms) {
    if (ms <= 0) return;
    mono_ += ms;
    msOfDay_ += ms;
    while (msOfDay_ >= 86400000LL) {
        msOfDay_ -= 86400000LL;
        date_.dayOfWeek = static_cast<uint8_t>((date_.dayOfWeek + 1) % 7);
        if (++date_.day > DaysIn(date_.year, date_.month)) {
            date_.day = 1;
            if (++date_.month > 12) {
                date_.month = 1;
                ++date_.year;
            }
        }
    }
}

} // namespace pc
