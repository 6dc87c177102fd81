#include "core/progress/transfer.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(TransferText, ReadsAsAPlayerWouldSayIt)
{
    constexpr std::int64_t mib = 1 << 20;
    const struct {
        std::int64_t done;
        std::int64_t total;
        double speed;
        const char* text;
    } cases[] = {
        {42 * mib + mib / 10, 100 * mib, 8.3 * mib, "42.1 of 100.0 MiB \u00b7 8.3 MiB/s \u00b7 7 s left"},
        // No speed measured yet: the size alone.
        {0, 100 * mib, 0, "0.0 of 100.0 MiB"},
        {50 * mib, 100 * mib, 0.25 * mib, "50.0 of 100.0 MiB \u00b7 0.2 MiB/s \u00b7 3 min 20 s left"},
        {0, 100 * mib, 1024, "0.0 of 100.0 MiB \u00b7 1 KiB/s \u00b7 28 h 26 min left"},
        {100 * mib, 100 * mib, 5.0 * mib, "100.0 of 100.0 MiB \u00b7 5.0 MiB/s \u00b7 0 s left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transferText(c.done, c.total, c.speed), c.text);
    EXPECT_EQ(downloadSizeText(2, 100 * mib + mib / 2), "2 files, 100.5 MiB to download");
}

TEST(TransferMeter, MeasuresTheLastSecondsOnly)
{
    const TransferMeter::Clock::time_point t0{};
    TransferMeter meter(5s);
    meter.add(0, t0);
    meter.add(1000, t0 + 500ms);
    EXPECT_EQ(meter.bytesPerSecond(), 0) << "under a second measured";
    meter.add(2000, t0 + 1s);
    EXPECT_DOUBLE_EQ(meter.bytesPerSecond(), 2000);
    // Ten seconds at 1000 bytes a second, then a stall: the speed falls to what the window still holds.
    for (int s = 2; s <= 10; ++s)
        meter.add(2000 + (s - 1) * 1000, t0 + std::chrono::seconds(s));
    EXPECT_NEAR(meter.bytesPerSecond(), 1000, 1);
    meter.add(11000, t0 + 13s);
    EXPECT_NEAR(meter.bytesPerSecond(), 400, 50);
    meter.add(11000, t0 + 20s);
    EXPECT_EQ(meter.bytesPerSecond(), 0);
}

} // namespace
} // namespace orvane
