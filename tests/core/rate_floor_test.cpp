#include "core/progress/rate_floor.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// A transfer's running byte count, asked for every tenth of a second as curl would report it, against a floor of
// 1000 bytes a second over ten seconds.
TEST(RateFloorCheck, JudgesTheLastWindowOnceTheTransferIsThatOld)
{
    const RateFloor floor{1000, 10s};
    const struct {
        const char* name;
        std::function<std::int64_t(std::int64_t ms)> received;
        std::optional<std::int64_t> firstBelowMs; // none: never judged too slow within a minute
        std::int64_t slack = 0;                   // how much later than firstBelowMs the judgement may come
    } cases[] = {
        // Nothing at all: left to the stall limit until the window has passed.
        {"silent", [](std::int64_t) { return 0; }, 10000},
        {"crawling", [](std::int64_t ms) { return ms / 10; }, 10000},
        {"at the floor", [](std::int64_t ms) { return ms; }, std::nullopt},
        {"just under the floor", [](std::int64_t ms) { return ms * 99 / 100; }, 10000},
        // A megabyte in the first second does not carry a crawl that follows: once the window holds the crawl alone.
        {"fast then crawling", [](std::int64_t ms) { return ms <= 1000 ? ms * 1000 : 1000000 + (ms - 1000) / 100; },
         11000, 1000},
        // Five times the floor with a pause of half the window, every twenty seconds.
        {"dipping",
         [](std::int64_t ms) { return (ms / 20000 * 15000 + std::min<std::int64_t>(ms % 20000, 15000)) * 5; },
         std::nullopt},
        // A pause of one and a half windows: too slow once the window holds less than two seconds of the transfer.
        {"paused too long",
         [](std::int64_t ms) {
             return std::min<std::int64_t>(ms, 15000) * 5 + std::max<std::int64_t>(ms - 30000, 0) * 5;
         },
         23000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RateFloorCheck::Clock::time_point start{};
        RateFloorCheck check(floor, start);
        std::optional<std::int64_t> firstBelow;
        for (std::int64_t ms = 100; ms <= 60000 && !firstBelow; ms += 100) {
            if (check.below(c.received(ms), start + std::chrono::milliseconds(ms)))
                firstBelow = ms;
        }
        ASSERT_EQ(firstBelow.has_value(), c.firstBelowMs.has_value()) << firstBelow.value_or(-1);
        if (firstBelow) {
            EXPECT_GE(*firstBelow, *c.firstBelowMs);
            EXPECT_LE(*firstBelow, *c.firstBelowMs + c.slack);
        }
    }
}

TEST(RateFloorCheck, NoFloorNeverEndsATransfer)
{
    const RateFloorCheck::Clock::time_point start{};
    for (const RateFloor floor : {RateFloor{}, RateFloor{1000, 0s}, RateFloor{0, 10s}}) {
        RateFloorCheck check(floor, start);
        EXPECT_FALSE(check.below(0, start + 1h));
    }
}

TEST(RateFloorText, SaysHowSlowForHowLong)
{
    const struct {
        RateFloor floor;
        const char* text;
    } cases[] = {
        {{1024, 60s}, "data arrived slower than 1.0 KiB/s for 60 seconds"},
        {{16 * 1024, 1s}, "data arrived slower than 16.0 KiB/s for 1 second"},
        {{512, 1500ms}, "data arrived slower than 0.5 KiB/s for 1.5 seconds"},
        {{2 * 1024 * 1024, 10s}, "data arrived slower than 2.0 MiB/s for 10 seconds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(belowFloorText(c.floor), c.text);
}

} // namespace
} // namespace orvane
