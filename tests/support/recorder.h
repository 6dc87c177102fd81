#pragma once

// Helpers for the tests that start a stand-in program (record_args) and read what it recorded.

#include "support/temp_dir.h"

#include "base/paths.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test {

inline void setEnv(const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

// The lines the stand-in program recorded: its working folder, whether the watched file existed when it started,
// then its arguments. Waits for the record, which the program writes on its own time (a program started under
// Wine on a busy machine may take many seconds) and appears whole, by a rename; it is read again until the read
// gives its lines. Empty when none came within a minute.
inline std::vector<std::string> awaitRecord(const std::filesystem::path& record)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        std::vector<std::string> lines;
        std::error_code ec;
        if (std::filesystem::exists(record, ec)) {
            std::ifstream in(record, std::ios::binary);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
        }
        if (!lines.empty() || std::chrono::steady_clock::now() > deadline)
            return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace orvane::test
