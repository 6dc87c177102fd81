#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// UTC stamps used in backup and copy names: "20250102-150405" (15 characters) and, where several may be made
// within a second, "20250102-150405.123456789" (25 characters).
std::string utcStamp(std::chrono::system_clock::time_point when);
std::string utcStampNanos(std::chrono::system_clock::time_point when);

// ISO 8601 UTC times for records and logs: "2026-12-16T07:20:01Z", with `millis` "2026-12-16T07:20:01.123Z".
std::string isoUtcTime(std::chrono::system_clock::time_point when, bool millis = false);

// An RFC 3339 time ("2027-01-10T00:00:00Z", "2027-01-10T02:00:00.5+02:00") as a point in time; none for any
// other text, including impossible dates such as February 30th.
std::optional<std::chrono::system_clock::time_point> parseRfc3339(std::string_view text);

// The time as an HTTP date in its preferred form, "Sun, 06 Nov 1994 08:49:37 GMT".
std::string httpDate(std::chrono::system_clock::time_point when);

// An HTTP date in its preferred form ("Sun, 06 Nov 1994 08:49:37 GMT"); none for any other text.
std::optional<std::chrono::system_clock::time_point> parseHttpDate(std::string_view text);

// A time for a sentence: "2027-01-10 00:00 UTC".
std::string readableUtcTime(std::chrono::system_clock::time_point when);

} // namespace orvane
