/*
 * Pins down the progress wording of a download and the speed measurement behind it. The text
 * functions take plain values, such as bytes done, total and bytes per second, so their tests are
 * tables of input and exact wording. TransferMeter takes the running byte total together with a
 * time supplied by the caller, which lets its test play through twenty seconds without waiting.
 */
#include "core/progress/transfer.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(TransferText, ReadsAsAPlayerWouldSayIt)
{
    constexpr std::int64_t mib = 1 << 20;
    // The unit follows the total, and the time left is the remaining bytes divided by the speed.
    // 57.9 MiB at 8.3 MiB/s gives 7 s, and 50 MiB at 0.25 MiB/s gives 200 s, so 4 min. From an
    // hour on spare seconds are dropped: 100 MiB at 25 KiB/s takes 4096 s, or 1 h 8 min 16 s,
    // shown as 1 h 8 min.
    const struct {
        std::int64_t done;
        std::int64_t total;
        double speed;
        const char* text;
    } cases[] = {
        {42 * mib + mib / 10, 100 * mib, 8.3 * mib, "42.1 of 100.0 MiB \u00b7 8.3 MiB/s \u00b7 7 s left"},
        // No speed measured yet: the size alone.
        {0, 100 * mib, 0, "0.0 of 100.0 MiB"},
        // Whole minutes, rounded up, from a minute on; hours and minutes from an hour on.
        {50 * mib, 100 * mib, 0.25 * mib, "50.0 of 100.0 MiB \u00b7 0.2 MiB/s \u00b7 4 min left"},
        {0, 100 * mib, 25 * 1024, "0.0 of 100.0 MiB \u00b7 25 KiB/s \u00b7 1 h 8 min left"},
        {0, 100 * mib, 1024, "0.0 of 100.0 MiB \u00b7 1 KiB/s \u00b7 over a day left"},
        {100 * mib, 100 * mib, 5.0 * mib, "100.0 of 100.0 MiB \u00b7 5.0 MiB/s \u00b7 0 s left"},
        // From 1000 MiB on both figures are in GiB, so that neither grows wider.
        {999 * mib, 1000 * mib, 10.0 * mib, "0.98 of 0.98 GiB \u00b7 10.0 MiB/s \u00b7 1 s left"},
        {1280 * mib, 4608 * mib, 12.0 * mib, "1.25 of 4.50 GiB \u00b7 12.0 MiB/s \u00b7 5 min left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transferText(c.done, c.total, c.speed), c.text);
}

// The INSTALL PATCH row has room for the size and the time left, not the speed.
TEST(TransferText, TheBriefFormLeavesOutTheSpeed)
{
    constexpr std::int64_t mib = 1 << 20;
    EXPECT_EQ(transferBriefText(42 * mib + mib / 10, 100 * mib, 8.3 * mib), "42.1/100.0 MiB \u00b7 7 s left");
    EXPECT_EQ(transferBriefText(0, 100 * mib, 0), "0.0/100.0 MiB");
    // The remaining 3328 MiB at 0.5 MiB/s take 6656 s, about 1 h 51 min, which the brief form
    // gives as 2 h.
    EXPECT_EQ(transferBriefText(1280 * mib, 4608 * mib, 0.5 * mib), "1.25/4.50 GiB \u00b7 2 h left");
    EXPECT_EQ(transferBriefText(0, 12800 * mib, 0.1 * mib), "0.0/12.5 GiB \u00b7 over a day left");
}

TEST(TransferText, SizesReadInTheirLargestUnit)
{
    constexpr std::int64_t mib = 1 << 20;
    // A few bytes still read as 1 KiB, while zero reads 0.0 MiB. GiB starts at 1000 MiB, not 1024,
    // and 12.5 GiB drops the second decimal that smaller GiB figures have.
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0.0 MiB"},
        {8, "1 KiB"},
        {42 * 1024, "42 KiB"},
        {100 * mib, "100.0 MiB"},
        {999 * mib, "999.0 MiB"},
        {1000 * mib, "0.98 GiB"},
        {3 * 1024 * mib, "3.00 GiB"},
        {12800 * mib, "12.5 GiB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(downloadSizeText(2, 100 * mib + mib / 2), "2 files, 100.5 MiB to download");
    EXPECT_EQ(downloadSizeText(1, 2048 * mib), "1 file, 2.00 GiB to download");
}

TEST(TransferText, AWaitingDownloadSaysWhyAndWhatFollows)
{
    using enum DownloadHoldReason;
    // The numbers in a hold are the attempt, the limit and the seconds until the next try. Attempt
    // 0 means plain waiting with no retry named, and without seconds the countdown is left out.
    const struct {
        DownloadHold hold;
        const char* text;
        const char* brief;
    } cases[] = {
        {{noAnswer, 0, 3}, "The server is not answering \u00b7 waiting\u2026", "No answer \u00b7 waiting\u2026"},
        {{noAnswer, 2, 3, 4},
         "The server is not answering \u00b7 retrying in 4 s (2 of 3)\u2026",
         "No answer \u00b7 retry in 4 s (2/3)"},
        {{noAnswer, 2, 3},
         "The server is not answering \u00b7 retrying (2 of 3)\u2026",
         "No answer \u00b7 retrying (2/3)\u2026"},
        {{busy, 1, 3, 2},
         "The server is busy \u00b7 retrying in 2 s (1 of 3)\u2026",
         "Server busy \u00b7 retry in 2 s (1/3)"},
        {{connectionLost, 3, 3},
         "The connection broke off \u00b7 retrying (3 of 3)\u2026",
         "Cut off \u00b7 retrying (3/3)\u2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(holdText(c.hold), c.text);
        EXPECT_EQ(holdBriefText(c.hold), c.brief);
    }
}

TEST(TransferMeter, MeasuresTheLastSecondsOnly)
{
    const TransferMeter::Clock::time_point t0{};
    TransferMeter meter(5s);
    // The meter is given the total so far, not the bytes since the last call.
    meter.add(0, t0);
    meter.add(1000, t0 + 500ms);
    EXPECT_EQ(meter.bytesPerSecond(), 0) << "under a second measured";
    meter.add(2000, t0 + 1s);
    EXPECT_DOUBLE_EQ(meter.bytesPerSecond(), 2000);
    // Ten seconds at 1000 bytes a second, then a stall: the speed falls to what the window still holds.
    for (int s = 2; s <= 10; ++s)
        meter.add(2000 + (s - 1) * 1000, t0 + std::chrono::seconds(s));
    EXPECT_NEAR(meter.bytesPerSecond(), 1000, 1);
    // The window now reaches back to 8 s, when the total was 9000. From there to 11000 is 2000
    // bytes in 5 s, or 400 a second.
    meter.add(11000, t0 + 13s);
    EXPECT_NEAR(meter.bytesPerSecond(), 400, 50);
    // All growth is older than the five-second window by now, so the speed is zero rather than the
    // last known figure.
    meter.add(11000, t0 + 20s);
    EXPECT_EQ(meter.bytesPerSecond(), 0);
}

} // namespace
} // namespace orvane
