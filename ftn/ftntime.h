// Times in FTN messages: the DateTime field of a packed message ("DD Mon YY
// HH:MM:SS", the writer's local time) and the TZUTC kludge that says how far
// that local time is from UTC ("0100", "-0500").
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ftn {

// A civil date and time of day, without a time zone.
struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

CivilTime CivilFromSeconds(int64_t seconds);
int64_t SecondsFromCivil(const CivilTime& t);

// The local time of a moment: UTC seconds moved by the offset.
inline CivilTime LocalCivil(int64_t utcSeconds, int offsetMinutes) {
    return CivilFromSeconds(utcSeconds + int64_t{offsetMinutes} * 60);
}

// "03 Jan 27  02:55:50": the DateTime text of a packed message.
std::string FormatMessageTime(const CivilTime& local);
// Reads that text, and the older "Mon  3 Jan 27 02:55" form; nullopt when
// it is neither. The years 80..99 are 1980..1999, 00..79 are 2000..2079.
std::optional<CivilTime> ParseMessageTime(std::string_view text);

// "0100", "-0500", "0000": the offset as the TZUTC kludge writes it.
std::string FormatTzutc(int offsetMinutes);
// Reads it, a leading "+" allowed; nullopt for anything else or an offset
// beyond a day.
std::optional<int> ParseTzutc(std::string_view text);

// The offset of this machine's local time from UTC at that moment, in
// minutes, from the C library's time zone.
int LocalOffsetMinutes(int64_t utcSeconds);

} // namespace ftn
