// Time of day and date, behind one interface so tests can run on a fake
// clock: minute boundaries, midnight and long waits without sleeping.
#pragma once
#include <cstdint>

namespace pc {

struct DosTime {
    uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};
struct DosDate {
    uint16_t year = 1980;
    uint8_t month = 1, day = 1, dayOfWeek = 2; // 0 = Sunday
};

// A moment in universal time, with the local clock's distance from it.
struct UtcReading {
    int64_t seconds = 0;       // since 1970-01-01 00:00 UTC
    int16_t offsetMinutes = 0; // local time minus UTC at that moment
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual DosTime Time() = 0;
    virtual DosDate Date() = 0;
    // Now in universal time; a fake clock's date and time are taken as UTC.
    virtual UtcReading Utc() = 0;
    // Milliseconds on a clock that never jumps (for pacing and timeouts).
    virtual int64_t MonotonicMs() = 0;
    // True for a clock that tests drive: waits advance it instead of sleeping.
    virtual bool IsFake() const { return false; }
    // Called by the idle wait when it would have slept Ms milliseconds.
    virtual void Pass(int64_t) {}
};

Clock& TheClock();

// Milliseconds on the system's coarse monotonic clock: a resolution of a few
// milliseconds at a fraction of the cost of a precise reading, for pacing
// that runs at every driver call. Not the test clock.
int64_t CoarseMs();
// Installs another clock (nullptr puts the system clock back).
void SetClock(Clock* clock);

// Days since 1970-01-01 of a date of the Gregorian calendar, and back.
int64_t DaysFromCivil(int year, int month, int day);
DosDate CivilFromDays(int64_t days);

// Hundredths of a second since midnight, as DOS counts them.
inline uint32_t HundredthsOfDay(const DosTime& t) {
    return t.hour * 360000u + t.minute * 6000u + t.second * 100u + t.hundredths;
}

// A clock for tests. Starts at the given date and time; every Pass (an idle
// wait) and every Advance moves it forward, wrapping at midnight into the
// next day.
class FakeClock : public Clock {
  public:
    FakeClock(DosDate d = {2026, 12, 23, 3}, DosTime t = {12, 0, 0, 0});
    DosTime Time() override;
    DosDate Date() override;
    UtcReading Utc() override;
    int64_t MonotonicMs() override { return mono_; }
    bool IsFake() const override { return true; }
    void Pass(int64_t ms) override { Advance(ms); }
    void Advance(int64_t ms);
    void Set(DosTime t);
    void SetDate(DosDate d) { date_ = d; }

  private:
    DosDate date_;
    int64_t msOfDay_;
    int64_t mono_ = 0;
};

} // namespace pc
