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
// then its arguments. Waits for the record, which the program writes on its own time.
inline std::vector<std::string> awaitRecord(const std::filesystem::path& record)
{
    for (int i = 0; i < 3000 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::ifstream in(record, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace orvane::test
