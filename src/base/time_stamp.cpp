/*
 * Formats system-clock times as UTC text without using the local time zone. Each function splits
 * the time into a calendar day and the time since that day began, then prints both with
 * zero-padded fields. The two stamp functions share format, while isoUtcTime has its own layout.
 */
#include "base/time_stamp.h"

#include <cstdio>

namespace orvane {

namespace {

std::string format(std::chrono::system_clock::time_point when, bool nanos)
{
    using namespace std::chrono;
    // Casting to nanoseconds first gives nine fraction digits whatever the clock's own tick is.
    const auto ns = time_point_cast<nanoseconds>(when);
    // floor rounds towards the past, so one second before 1970 becomes 23:59:59 on 1969-12-31 and
    // not a negative time.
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
        // The padding keeps the width fixed: 5 ms is written as ".005000000".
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
    // Milliseconds are cut, not rounded: 0.9996 s gives 999 and never carries into the seconds.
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

} // namespace orvane
