/*
 * Quotes a program and its arguments into one shell command, waits for it to end and returns its
 * exit status with both output streams. The streams pass through two files with fixed names, so
 * runs that share a folder must not overlap.
 */
#pragma once

#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>

namespace orvane::test {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string shellQuote(std::string_view s)
{
    std::string out = "'";
    // A quote closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
    for (const char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a real program with its output captured in files of the folder; the publisher tool unless told otherwise.
inline ToolRun runTool(const TempDir& dir, const std::vector<std::string>& args,
                       std::string_view program = ORVANE_MANIFEST_EXE)
{
    std::string command = shellQuote(program);
    for (const std::string& arg : args)
        command += " " + shellQuote(arg);
    const std::filesystem::path out = dir / "tool-stdout.txt";
    const std::filesystem::path err = dir / "tool-stderr.txt";
    command += " </dev/null >" + shellQuote(out.string()) + " 2>" + shellQuote(err.string());
    const int raw = std::system(command.c_str());
    ToolRun run;
    // -1 means the shell could not be run or did not exit normally.
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

} // namespace orvane::test
