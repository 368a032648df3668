#include "ftn/ftntime.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace ftn {

namespace {

constexpr std::array<std::string_view, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a civil date (the proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The words of a text split at blanks.
std::array<std::string_view, 6> Words(std::string_view text, size_t& count) {
    std::array<std::string_view, 6> words;
    count = 0;
    size_t at = 0;
    while (at < text.size() && count < words.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        size_t end = at;
        while (end < text.size() && text[end] != ' ') ++end;
        if (end > at) words[count++] = text.substr(at, end - at);
        at = end;
    }
    return words;
}

bool Int(std::string_view s, int& out) {
    if (s.empty() || s.size() > 4 || !std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

int MonthOf(std::string_view s) {
    for (size_t i = 0; i < Months.size(); ++i) {
        if (s.size() != 3) continue;
        bool same = true;
        for (size_t k = 0; k < 3; ++k)
            same = same && std::tolower(static_cast<unsigned char>(s[k])) ==
                               std::tolower(static_cast<unsigned char>(Months[i][k]));
        if (same) return static_cast<int>(i) + 1;
    }
    return 0;
}

// "HH:MM" or "HH:MM:SS".
bool ClockOf(std::string_view s, CivilTime& t) {
    const size_t c1 = s.find(':');
    if (c1 == std::string_view::npos) return false;
    const size_t c2 = s.find(':', c1 + 1);
    const std::string_view mm =
        s.substr(c1 + 1, c2 == std::string_view::npos ? s.npos : c2 - c1 - 1);
    t.second = 0;
    return Int(s.substr(0, c1), t.hour) && Int(mm, t.minute) &&
           (c2 == std::string_view::npos || Int(s.substr(c2 + 1), t.second)) && t.hour < 24 &&
           t.minute < 60 && t.second < 61;
}

bool DateOf(std::string_view dd, std::string_view mon, std::string_view yy, CivilTime& t) {
    t.month = MonthOf(mon);
    if (t.month == 0 || !Int(dd, t.day) || t.day < 1 || t.day > 31 || !Int(yy, t.year) ||
        t.year < 0)
        return false;
    if (yy.size() <= 2) t.year += t.year >= 80 ? 1900 : 2000;
    return true;
}

} // namespace

CivilTime CivilFromSeconds(int64_t seconds) {
    int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

int64_t SecondsFromCivil(const CivilTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string FormatMessageTime(const CivilTime& t) {
    char text[24];
    std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", t.day % 100,
                  Months[static_cast<size_t>((t.month + 11) % 12)].data(), t.year % 100,
                  t.hour % 100, t.minute % 100, t.second % 100);
    return text;
}

std::optional<CivilTime> ParseMessageTime(std::string_view text) {
    size_t n = 0;
    const auto w = Words(text, n);
    CivilTime t;
    if (n == 4 && DateOf(w[0], w[1], w[2], t) && ClockOf(w[3], t)) return t;
    if (n == 5 && DateOf(w[1], w[2], w[3], t) && ClockOf(w[4], t)) return t;
    return std::nullopt;
}

std::string FormatTzutc(int offsetMinutes) {
    const int a = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[12];
    std::snprintf(text, sizeof text, "%s%02d%02d", offsetMinutes < 0 ? "-" : "", a / 60 % 100,
                  a % 60);
    return text;
}

std::optional<int> ParseTzutc(std::string_view text) {
    int sign = 1;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        sign = text[0] == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    if (text.size() != 4) return std::nullopt;
    int hh = 0, mm = 0;
    if (!Int(text.substr(0, 2), hh) || !Int(text.substr(2), mm) || mm >= 60 || hh >= 24)
        return std::nullopt;
    return sign * (hh * 60 + mm);
}

int LocalOffsetMinutes(int64_t utcSeconds) {
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (std::tm* lt = std::localtime(&t)) local = *lt;
    const CivilTime c{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     local.tm_sec};
    return static_cast<int>((SecondsFromCivil(c) - utcSeconds) / 60);
}

} // namespace ftn
