#pragma once

#include <chrono>
#include <string>

namespace orvane {

// UTC stamps used in backup and copy names: "20250102-150405" (15 characters) and, where several may be made
// within a second, "20250102-150405.123456789" (25 characters).
std::string utcStamp(std::chrono::system_clock::time_point when);
std::string utcStampNanos(std::chrono::system_clock::time_point when);

// ISO 8601 UTC times for records and logs: "2026-12-16T07:20:01Z", with `millis` "2026-12-16T07:20:01.123Z".
std::string isoUtcTime(std::chrono::system_clock::time_point when, bool millis = false);

} // namespace orvane
