#pragma once

// Helpers for the tests that start a stand-in program (record_args) and read what it recorded.

#include "support/temp_dir.h"

#include "base/paths.h"

#include <chrono>
#include <cstddef>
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

inline void unsetEnv(const char* name)
{
#ifdef _WIN32
    // An empty value removes the variable.
    _putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

// Makes a start of the game in `client` start the stand-in program instead. On Windows the stand-in, which carries
// the game's version resource, becomes the folder's Wow.exe; elsewhere, where the game starts through Wine, a
// stand-in `wine` in the folder `bin` goes first on PATH (in front of `oldPath`, which the caller restores).
inline void useStandInGame(const std::filesystem::path& client, const std::filesystem::path& bin,
                           const std::string& standIn, const std::string& oldPath)
{
#ifdef _WIN32
    (void)bin;
    (void)oldPath;
    std::filesystem::copy_file(pathFromUtf8(standIn), client / "Wow.exe",
                               std::filesystem::copy_options::overwrite_existing);
#else
    (void)client;
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(standIn, bin / "wine");
    setEnv("PATH", pathToUtf8(bin) + ":" + oldPath);
#endif
}

// The lines the stand-in records for one start of the game: its working folder and whether the watched file
// existed, then, where the game starts through Wine, Wow.exe's path as the one argument of `wine`.
#ifdef _WIN32
inline constexpr std::size_t gameStartLines = 2;
#else
inline constexpr std::size_t gameStartLines = 3;
#endif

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
