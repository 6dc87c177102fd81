/*
 * Answers questions about the running program and starts other programs through Win32. Text
 * crosses the border in both directions: UTF-16 from the system is narrowed for callers, and their
 * strings are widened before a call. Failures carry both the system's message and its error code.
 */
#include "platform/process.h"
#include "platform/win/wide.h"

#include "base/command_line.h"

#include <shellapi.h>

namespace orvane::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    // The arguments are split again from the UTF-16 command line, since argv is in the process
    // code page and may have lost characters. It serves only as the fallback when the split fails.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out.push_back(narrow(wide[i]));
    // CommandLineToArgvW returns one block for the array and its strings, so a single LocalFree
    // releases both, after the last string is copied.
    LocalFree(wide);
    return out;
}

bool runsOnWindows()
{
    return true;
}

std::string executableSuffix()
{
    return ".exe";
}

std::int64_t currentProcessId()
{
    return static_cast<std::int64_t>(GetCurrentProcessId());
}

Result<std::string> executablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            const DWORD code = GetLastError();
            return Result<std::string>::failure(
                Error::fromSystem("cannot determine executable path: " + systemMessage(code),
                                  std::error_code(static_cast<int>(code), std::system_category())));
        }
        // On success n excludes the terminator and is smaller than the buffer; a cut-off path
        // returns the full buffer size instead, which leads to another round.
        if (n < buffer.size()) {
            buffer.resize(n);
            return {narrow(buffer), {}};
        }
        // From 260 the size doubles through 520 and onwards to 16640 and 33280; a path that does
        // not fit the last one is given up.
        if (buffer.size() >= 32768)
            return Result<std::string>::failure(Error("cannot determine executable path: path is too long"));
        buffer.resize(buffer.size() * 2);
    }
}

Result<std::int64_t> startDetached(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& workingFolder)
{
    // CreateProcessW may write into the command line, so it gets a modifiable string of its own.
    std::wstring commandLine = widen(windowsCommandLine(program, arguments));
    // Named separately, the program is not guessed from the command line, where a space in its
    // path would be ambiguous.
    const std::wstring application = widen(program);
    const std::wstring folder = widen(workingFolder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // No inherited handles and no console: the program shares nothing with the launcher and outlives it.
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS, nullptr, folder.empty() ? nullptr : folder.c_str(),
                        &startup, &info)) {
        const DWORD code = GetLastError();
        return Result<std::int64_t>::failure(
            Error::fromSystem("start " + program + ": " + systemMessage(code),
                              std::error_code(static_cast<int>(code), std::system_category())));
    }
    // Closing the handles does not end the program; unclosed, they would leak here. Callers get
    // the ID alone.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return {static_cast<std::int64_t>(info.dwProcessId), {}};
}

Result<std::int64_t> startGame(const std::string& executable, const std::string& folder)
{
    return startDetached(executable, {}, folder);
}

} // namespace orvane::platform
