// How long the launcher takes from process start to its window shown, next to a bare Qt program that shows an
// empty window of the same size. Each side is a probe program (window_start_probe.cpp, bare_window_probe.cpp) that
// prints the moment its window is painted; the benchmark starts them in turn, offscreen, with the settings and cache
// folders in a temporary folder, and compares medians.
// Goal: the launcher at most 1.3 times the bare program.
// The Windows build runs it under Wine (the windows-bench preset): a figure only, Wine's loader is not Windows'.

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr int runs = 15;

long long monotonicNanoseconds()
{
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void setVariable(const char* name, const std::string& value)
{
#ifdef _WIN32
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

// The probes lie beside the benchmark on Windows, where the build's paths mean nothing to the program under Wine.
std::string probe(const char* built)
{
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (std::filesystem::path(std::wstring(self, length)).parent_path() / built).string();
#else
    return built;
#endif
}

// Milliseconds from starting the probe to its window shown.
double startToShown(const std::string& probe)
{
    const long long started = monotonicNanoseconds();
    orvane::test::ChildProcess child({probe});
    const std::string shown = child.line();
    const int status = child.wait();
    if (shown.empty() || status != 0) {
        std::fprintf(stderr, "%s did not report its window (exit status %d)\n", probe.c_str(), status);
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
    setVariable("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    setVariable("APPDATA", (home / "config").string());
    setVariable("LOCALAPPDATA", (home / "cache").string());
#else
    setVariable("XDG_CONFIG_HOME", (home / "config").string());
    setVariable("XDG_CACHE_HOME", (home / "cache").string());
    // Qt wants the runtime folder private to the user.
    const std::filesystem::path runtime = home / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setVariable("XDG_RUNTIME_DIR", runtime.string());
#endif
    const std::string launcherProbe = probe(ORVANE_WINDOW_START_PROBE);
    const std::string bareProbe = probe(ORVANE_BARE_WINDOW_PROBE);

    // One unmeasured start of each fills the page cache with both programs and their libraries.
    (void)startToShown(launcherProbe);
    (void)startToShown(bareProbe);
    // Taking turns spreads the machine's other work over both sides alike.
    std::vector<double> launcher;
    std::vector<double> bare;
    for (int i = 0; i < runs; ++i) {
        launcher.push_back(startToShown(launcherProbe));
        bare.push_back(startToShown(bareProbe));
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
