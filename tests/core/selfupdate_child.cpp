// A launcher stand-in for the self-update tests. In updater mode it runs the update helper with short waits and
// writes every report on a line of its own, to its output and, when ORVANE_TEST_REPORTS names one, to the end of
// that file (where no pipe reaches, as on Windows); with ORVANE_TEST_PAUSE naming a point of the replacement it stops
// there ("PAUSED <point>") until it is killed. When ORVANE_TEST_ARGUMENTS names a file, it first writes there its
// own path, its working folder and its arguments, one per line. Started any other way, it is the restarted
// launcher: it writes "restarted" to the file named by ORVANE_RECORD.

#include "core/selfupdate/selfupdate.h"

#include "base/paths.h"
#include "platform/process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const char* file = std::getenv("ORVANE_TEST_ARGUMENTS"); file && *file && !arguments.empty()) {
        {
            std::ofstream out(std::string(file) + ".part", std::ios::binary);
            const orvane::Result<std::string> self = orvane::platform::executablePath();
            out << (self.ok() ? self.value : "") << '\n' << orvane::pathToUtf8(std::filesystem::current_path()) << '\n';
            for (const std::string& argument : arguments)
                out << argument << '\n';
        }
        // Appear whole or not at all.
        std::filesystem::rename(std::string(file) + ".part", file);
    }
    orvane::SelfUpdateTimings timings;
    timings.ProcessWait = std::chrono::seconds(10);
    if (const char* wait = std::getenv("ORVANE_TEST_WAIT_MS"))
        timings.ProcessWait = std::chrono::milliseconds(std::atoi(wait));
    timings.RetryWindow = std::chrono::seconds(2);
    timings.RetryEvery = std::chrono::milliseconds(20);
    timings.CountdownStep = std::chrono::milliseconds(10);
    timings.ErrorPause = std::chrono::milliseconds(10);
    if (const char* point = std::getenv("ORVANE_TEST_PAUSE")) {
        const std::string wanted = point;
        timings.PausePoint = [wanted](std::string_view at) {
            if (at != wanted)
                return;
            std::printf("PAUSED %s\n", wanted.c_str());
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::minutes(1));
        };
    }
    const char* reports = std::getenv("ORVANE_TEST_REPORTS");
    const bool handled = orvane::RunSelfUpdateHelperWithProgress(
        arguments,
        [reports](const std::string& text) {
            std::printf("%s\n", text.c_str());
            std::fflush(stdout);
            if (reports && *reports)
                std::ofstream(reports, std::ios::binary | std::ios::app) << text << '\n';
        },
        timings);
    if (handled)
        return 0;
    if (const char* record = std::getenv("ORVANE_RECORD")) {
        // Appear whole or not at all.
        std::ofstream(std::string(record) + ".part", std::ios::binary) << "restarted\n";
        std::filesystem::rename(std::string(record) + ".part", record);
    }
    return 0;
}
