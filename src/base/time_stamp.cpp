/*
 * Converts between UTC clock times and their text forms: compact stamps, ISO 8601, HTTP dates and
 * a short readable form. The writers split a time point into a calendar day and the time since its
 * midnight, then print both at fixed widths. Both readers end in parseRfc3339, which returns
 * nothing for text it refuses; parseHttpDate only rearranges its fields for it. readableUtcTime
 * cuts its text out of isoUtcTime's by position, so the two layouts must change together.
 */
#include "base/time_stamp.h"

#include <cstdio>
#include <cstdlib>

namespace orvane {

namespace {

std::string format(std::chrono::system_clock::time_point when, bool nanos)
{
    using namespace std::chrono;
    const auto ns = time_point_cast<nanoseconds>(when);
    // floor rounds towards the past even before 1970, which keeps the time of day non-negative:
    // one nanosecond before the epoch is 19691231-235959, not a negative time on 1 January.
    const auto day = floor<days>(ns);
    const year_month_day date{day};
    const hh_mm_ss<nanoseconds> time{ns - day};
    char buffer[40];
    const int n = std::snprintf(buffer, sizeof buffer, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                                static_cast<int>(time.seconds().count()));
    std::string out(buffer, static_cast<std::size_t>(n));
    if (nanos) {
        // The buffer is free for reuse because out already holds a copy of the date and time. Nine
        // padded digits keep the stamps in time order when sorted as text.
        std::snprintf(buffer, sizeof buffer, ".%09lld", static_cast<long long>(time.subseconds().count()));
        out += buffer;
    }
    return out;
}

} // namespace

std::string utcStamp(std::chrono::system_clock::time_point when)
{
    return format(when, false);
}

std::string utcStampNanos(std::chrono::system_clock::time_point when)
{
    return format(when, true);
}

std::string isoUtcTime(std::chrono::system_clock::time_point when, bool millis)
{
    using namespace std::chrono;
    const auto day = floor<days>(when);
    const year_month_day date(day);
    // Cuts to whole milliseconds rather than rounding, so 23:59:59.9996 prints as 23:59:59.999 and
    // never runs into the next day.
    const hh_mm_ss time(floor<milliseconds>(when - day));
    char text[32];
    int n = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                          static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                          static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                          static_cast<int>(time.seconds().count()));
    if (millis)
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ".%03d",
                           static_cast<int>(time.subseconds().count()));
    return std::string(text, static_cast<std::size_t>(n)) + "Z";
}

namespace {

// Reads exactly count digits, with no sign or space allowed, and checks the bounds itself. After a
// failure value may hold a partial number and must not be used.
bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

std::optional<std::chrono::system_clock::time_point> parseRfc3339(std::string_view t)
{
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The size test has to come before the first t[4]: the separators are indexed unchecked.
    // Twenty is the 19 characters up to the seconds plus at least one for the zone.
    if (!readDigits(t, 0, 4, y) || t.size() < 20 || t[4] != '-' || !readDigits(t, 5, 2, mo) || t[7] != '-' ||
        !readDigits(t, 8, 2, d) || (t[10] != 'T' && t[10] != 't') || !readDigits(t, 11, 2, h) || t[13] != ':' ||
        !readDigits(t, 14, 2, mi) || t[16] != ':' || !readDigits(t, 17, 2, s))
        return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // A leap second counts as the last second of its minute.
    if (!date.ok() || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    std::string_view rest = t.substr(19);
    nanoseconds fraction{0};
    if (!rest.empty() && rest[0] == '.') {
        std::size_t n = 1;
        // Nanoseconds for one unit of the first decimal: ".25" adds 2 * 100000000 and 5 *
        // 10000000, giving 250000000. After nine digits the scale is 0, so further digits are
        // accepted but add nothing.
        long long scale = 100000000;
        for (; n < rest.size() && rest[n] >= '0' && rest[n] <= '9'; ++n) {
            fraction += nanoseconds{(rest[n] - '0') * scale};
            scale /= 10;
        }
        // A point without a digit after it is refused.
        if (n == 1)
            return std::nullopt;
        rest.remove_prefix(n);
    }
    minutes offset{0};
    if (rest == "Z" || rest == "z") {
    } else if (int oh = 0, om = 0; rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') &&
                                   readDigits(rest, 1, 2, oh) && rest[3] == ':' && readDigits(rest, 4, 2, om) &&
                                   oh <= 23 && om <= 59) {
        // The sign covers hours and minutes together: "-05:30" is -330 minutes.
        offset = minutes{(rest[0] == '-' ? -1 : 1) * (oh * 60 + om)};
    } else {
        return std::nullopt;
    }
    // The fields are added up as if they were UTC, and a second of 60 becomes 59 with its fraction
    // kept.
    const sys_days days{date};
    const auto local =
        time_point_cast<nanoseconds>(days + hours{h} + minutes{mi} + seconds{std::min(s, 59)}) + fraction;
    // Local time is UTC plus the offset, so it is subtracted: 10:00 at -05:30 is 15:30 UTC.
    return time_point_cast<system_clock::duration>(local - offset);
}

std::string httpDate(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    // Fixed English names, as the HTTP format demands in any locale; the order matches c_encoding,
    // where Sunday is 0.
    static constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss time{floor<seconds>(when - day)};
    char text[40];
    const int n =
        std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", weekdays[weekday{day}.c_encoding()],
                      static_cast<unsigned>(date.day()), months[static_cast<unsigned>(date.month()) - 1],
                      static_cast<int>(date.year()), static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return std::string(text, static_cast<std::size_t>(n));
}

std::optional<std::chrono::system_clock::time_point> parseHttpDate(std::string_view t)
{
    // "Sun, 06 Nov 1994 08:49:37 GMT": the fields as RFC 3339 spells them, checked by its parser.
    static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The exact length makes every later fixed offset valid. The weekday's letters are not
    // compared with the date.
    if (t.size() != 29 || t[3] != ',' || t[4] != ' ' || t[7] != ' ' || t[11] != ' ' || t[16] != ' ' ||
        t.substr(25) != " GMT")
        return std::nullopt;
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (t.substr(8, 3) == months[i])
            month = i + 1;
    if (month == 0)
        return std::nullopt;
    char text[32];
    // The precisions bound each read, since the fields run on into the rest of the text without a
    // terminator. The example above becomes "1994-11-06T08:49:37Z", and digits and ranges are left
    // to parseRfc3339.
    std::snprintf(text, sizeof text, "%.4s-%02d-%.2sT%.8sZ", t.data() + 12, month, t.data() + 5, t.data() + 17);
    return parseRfc3339(text);
}

std::string readableUtcTime(std::chrono::system_clock::time_point when)
{
    const std::string iso = isoUtcTime(when);
    // Characters 0 to 9 are the date and 11 to 15 the hour and minute; the seconds are cut, so
    // 08:49:37 shows as 08:49.
    return iso.substr(0, 10) + " " + iso.substr(11, 5) + " UTC";
}

} // namespace orvane
