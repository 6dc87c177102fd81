#pragma once

#include "base/error.h"

#include <chrono>
#include <cstdint>

namespace orvane::platform {

// The outcomes of waiting for a process, with the values Windows gives them.
inline constexpr std::uint32_t waitExited = 0;
inline constexpr std::uint32_t waitTimedOut = 258;

// Waits until the process with this ID has ended, at most `limit`. A process that does not exist (any more)
// counts as ended. Returns waitExited, waitTimedOut or another raw wait result; fails when the process cannot be
// opened or waited on.
Result<std::uint32_t> waitForProcess(std::int64_t processId, std::chrono::milliseconds limit);

} // namespace orvane::platform
