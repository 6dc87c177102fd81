/*
 * Turns byte counts, speeds and waits into the short status texts a player reads. TransferMeter
 * derives a speed from the running count, and the transfer texts take such a speed, where 0 means
 * not known yet and leaves out the time left. The total picks the unit and precision for both
 * figures of a pair. The hold texts, full and brief, branch alike: first on the retry number, then
 * on the seconds until it.
 */
#include "core/progress/transfer.h"

#include "base/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane {

namespace {

constexpr double mebibyte = 1024.0 * 1024.0;
constexpr double gibibyte = 1024.0 * mebibyte;

// GiB from 1000 MiB on: "1000.0 MiB" would be a figure wider than any other.
bool inGibibytes(std::int64_t bytes)
{
    // 1000 MiB itself already reads "0.98 GiB".
    return static_cast<double>(bytes) >= 1000 * mebibyte;
}

bool inTensOfGibibytes(std::int64_t bytes)
{
    return static_cast<double>(bytes) >= 10 * gibibyte;
}

// In GiB: two decimals below 10 GiB, one from there on, so that a figure has at most five characters.
std::string figure(std::int64_t bytes, bool gibibytes, bool tens = false)
{
    char text[32];
    if (gibibytes && tens)
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / gibibyte);
    else if (gibibytes)
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / gibibyte);
    else
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / mebibyte);
    return text;
}

// "42.1 of 100.0 MiB", "1.25/4.50 GiB": both figures in the unit and the precision of the total.
std::string sizesText(std::int64_t done, std::int64_t total, const char* between)
{
    const bool gibibytes = inGibibytes(total);
    const bool tens = inTensOfGibibytes(total);
    // 512 MiB of 4.5 GiB reads "0.50/4.50 GiB" in the brief form, so the done figure never
    // switches unit during a transfer.
    return figure(done, gibibytes, tens) + between + figure(total, gibibytes, tens) + (gibibytes ? " GiB" : " MiB");
}

// The time left in its largest unit, rounded up: "7 s left", "4 min left", "3 h left".
std::string briefTimeLeftText(std::int64_t seconds)
{
    if (seconds < 3600)
        return timeLeftText(seconds);
    // Only this range differs from timeLeftText: 7800 s gives (7800 + 3599) / 3600 = 3 h, where
    // the longer text says 2 h 10 min.
    if (seconds < 24 * 3600)
        return std::to_string((seconds + 3599) / 3600) + " h left";
    return timeLeftText(seconds);
}

std::string speedText(double bytesPerSecond)
{
    char text[32];
    // A slow line reads in KiB: "0.0 MiB/s" would say nothing arrives.
    if (bytesPerSecond < 0.1 * mebibyte)
        std::snprintf(text, sizeof text, "%.0f KiB/s", bytesPerSecond / 1024);
    else
        std::snprintf(text, sizeof text, "%.1f MiB/s", bytesPerSecond / mebibyte);
    return text;
}

std::int64_t secondsLeft(std::int64_t done, std::int64_t total, double bytesPerSecond)
{
    // The speed must be above 0, as it divides here. A count past the total gives 0 seconds, not a
    // negative time.
    const double left = static_cast<double>(std::max<std::int64_t>(0, total - done)) / bytesPerSecond;
    // The cap of 100 hours comes before the cast, because a tiny speed can give a quotient too
    // large for 64 bits. Capped values still read "over a day left".
    return static_cast<std::int64_t>(std::ceil(std::min(left, 360000.0)));
}

const char* reasonText(DownloadHoldReason reason)
{
    switch (reason) {
    case DownloadHoldReason::busy:
        return "The server is busy";
    case DownloadHoldReason::connectionLost:
        return "The connection broke off";
    case DownloadHoldReason::noAnswer:
        // Leaves the switch for the return below it, which also covers a value outside the
        // enumerators.
        break;
    }
    return "The server is not answering";
}

const char* reasonBriefText(DownloadHoldReason reason)
{
    switch (reason) {
    case DownloadHoldReason::busy:
        return "Server busy";
    case DownloadHoldReason::connectionLost:
        return "Cut off";
    case DownloadHoldReason::noAnswer:
        break;
    }
    return "No answer";
}

} // namespace

void TransferMeter::add(std::int64_t received, Clock::time_point now)
{
    // With a sample each second from 0 and a 5 s window, the sample at 0 goes at 6 s, when the one
    // at 1 is 5 s old. Two samples stay even after a long silence, so the next speed is the
    // average across that gap.
    m_samples.emplace_back(now, received);
    // One sample older than the window stays, so the window is always spanned whole.
    while (m_samples.size() > 2 && now - m_samples[1].first >= m_window)
        m_samples.pop_front();
}

double TransferMeter::bytesPerSecond() const
{
    if (m_samples.size() < 2)
        return 0;
    const double seconds = std::chrono::duration<double>(m_samples.back().first - m_samples.front().first).count();
    // Also keeps two samples of the same moment from dividing by zero.
    if (seconds < 1.0)
        return 0;
    return static_cast<double>(m_samples.back().second - m_samples.front().second) / seconds;
}

// Small sizes round up, so 1 byte gives "1 KiB"; zero skips that branch and reads "0.0 MiB".
std::string sizeText(std::int64_t bytes)
{
    // A few bytes are not "0.0 MiB".
    if (bytes > 0 && static_cast<double>(bytes) < 0.1 * mebibyte)
        return std::to_string((bytes + 1023) / 1024) + " KiB";
    const bool gibibytes = inGibibytes(bytes);
    return figure(bytes, gibibytes, inTensOfGibibytes(bytes)) + (gibibytes ? " GiB" : " MiB");
}

std::string timeLeftText(std::int64_t seconds)
{
    if (seconds < 60)
        return std::to_string(seconds) + " s left";
    if (seconds < 3600)
        return std::to_string((seconds + 59) / 60) + " min left";
    // Minutes are cut here, not rounded up: 7859 s still gives 2 h 10 min.
    if (seconds < 24 * 3600)
        return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min left";
    return "over a day left";
}

std::string transferText(std::int64_t done, std::int64_t total, double bytesPerSecond)
{
    std::string out = sizesText(done, total, " of ");
    // This test also guards the division in secondsLeft.
    if (bytesPerSecond > 0)
        out += " \u00b7 " + speedText(bytesPerSecond) + " \u00b7 " +
               timeLeftText(secondsLeft(done, total, bytesPerSecond));
    return out;
}

std::string transferBriefText(std::int64_t done, std::int64_t total, double bytesPerSecond)
{
    std::string out = sizesText(done, total, "/");
    if (bytesPerSecond > 0)
        out += " \u00b7 " + briefTimeLeftText(secondsLeft(done, total, bytesPerSecond));
    return out;
}

std::string downloadSizeText(std::size_t files, std::int64_t bytes)
{
    return countText(files, "file", "files") + ", " + sizeText(bytes) + " to download";
}

std::string holdText(const DownloadHold& hold)
{
    const std::string reason = reasonText(hold.Reason);
    if (hold.retry <= 0)
        return reason + " \u00b7 waiting\u2026";
    const std::string count = "(" + std::to_string(hold.retry) + " of " + std::to_string(hold.retries) + ")\u2026";
    // Zero still counts as a countdown and reads "retrying in 0 s"; a negative value means the try
    // is running.
    if (hold.secondsToRetry < 0)
        return reason + " \u00b7 retrying " + count;
    return reason + " \u00b7 retrying in " + std::to_string(hold.secondsToRetry) + " s " + count;
}

std::string holdBriefText(const DownloadHold& hold)
{
    const std::string reason = reasonBriefText(hold.Reason);
    if (hold.retry <= 0)
        return reason + " \u00b7 waiting\u2026";
    const std::string count = "(" + std::to_string(hold.retry) + "/" + std::to_string(hold.retries) + ")";
    if (hold.secondsToRetry < 0)
        return reason + " \u00b7 retrying " + count + "\u2026";
    return reason + " \u00b7 retry in " + std::to_string(hold.secondsToRetry) + " s " + count;
}

} // namespace orvane
