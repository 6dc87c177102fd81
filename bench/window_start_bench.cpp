// How long the launcher takes from process start to its window shown, next to a bare Qt program that shows an
// empty window of the same size. Each side is a probe program (window_start_probe.cpp, bare_window_probe.cpp) that
// prints the moment its window is painted; the benchmark starts them in turn, offscreen, with the settings and cache
// folders in a temporary folder, and compares medians.
// Goal: the launcher at most 1.3 times the bare program.

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int runs = 15;

long long monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from starting the probe to its window shown.
double startToShown(const char* probe)
{
    const long long started = monotonicNanoseconds();
    orvane::test::ChildProcess child({probe});
    const std::string shown = child.line();
    const int status = child.wait();
    if (shown.empty() || status != 0) {
        std::fprintf(stderr, "%s did not report its window (exit status %d)\n", probe, status);
        std::exit(1);
    }
    return static_cast<double>(std::stoll(shown) - started) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main()
{
    orvane::test::TempDir home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    // Qt wants the runtime folder private to the user.
    const std::filesystem::path runtime = home / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    // One unmeasured start of each fills the page cache with both programs and their libraries.
    (void)startToShown(ORVANE_WINDOW_START_PROBE);
    (void)startToShown(ORVANE_BARE_WINDOW_PROBE);
    // Taking turns spreads the machine's other work over both sides alike.
    std::vector<double> launcher;
    std::vector<double> bare;
    for (int i = 0; i < runs; ++i) {
        launcher.push_back(startToShown(ORVANE_WINDOW_START_PROBE));
        bare.push_back(startToShown(ORVANE_BARE_WINDOW_PROBE));
    }
    const double ours = median(launcher);
    const double theirs = median(bare);
    const double ratio = ours / theirs;
    std::printf("%-28s %9.1f ms   %-10s %9.1f ms   ratio %.2f (goal <= 1.3) %s\n", "start to window shown", ours,
                "bare Qt", theirs, ratio, ratio <= 1.3 ? "ok" : "ABOVE GOAL");
    std::printf("medians of %d starts each; launcher %.1f-%.1f ms, bare Qt %.1f-%.1f ms\n", runs,
                *std::min_element(launcher.begin(), launcher.end()),
                *std::max_element(launcher.begin(), launcher.end()), *std::min_element(bare.begin(), bare.end()),
                *std::max_element(bare.begin(), bare.end()));
    return 0;
}
