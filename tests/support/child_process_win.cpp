/*
 * Starts the child with CreateProcessW, its output on a pipe whose read end becomes a C stream.
 * The arguments are first joined into one quoted command line. wait() closes and clears the
 * process handle, so a later wait() or kill() returns at once.
 */
#include "support/child_process.h"

#include "platform/win/wide.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <stdexcept>

namespace orvane::test {

namespace {

// A command line the C runtime splits back into the same arguments.
std::wstring commandLine(const std::vector<std::string>& arguments)
{
    std::wstring line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += L' ';
        line += L'"';
        std::size_t backslashes = 0;
        for (wchar_t c : platform::widen(argument)) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes are special only before a quote: there each is doubled and one more
            // escapes the quote, so one backslash becomes three. Elsewhere they stay as they are.
            line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            line += c;
        }
        // The closing quote comes next, so trailing backslashes are doubled to keep them from
        // escaping it.
        line.append(backslashes * 2, L'\\');
        line += L'"';
    }
    return line;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments)
{
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    // Makes both ends inheritable; the child needs only the write end, so the read end is taken
    // out again below.
    inherit.bInheritHandle = TRUE;
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0))
        throw std::runtime_error("CreatePipe");
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into its command line, so it gets a mutable buffer.
    std::wstring line = commandLine(arguments);
    const BOOL ok = ::CreateProcessW(platform::widen(arguments.at(0)).c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                     nullptr, nullptr, &startup, &started);
    ::CloseHandle(write);
    // The parent's write end is closed by now; left open, it would keep line() from ever seeing
    // the end of the output.
    if (!ok) {
        ::CloseHandle(read);
        throw std::runtime_error("CreateProcess " + arguments.at(0));
    }
    ::CloseHandle(started.hThread);
    m_process = started.hProcess;
    // The stream takes over the handle, so fclose() closes it. Text mode turns \r\n into \n, which
    // line() strips.
    m_out = ::_fdopen(::_open_osfhandle(reinterpret_cast<intptr_t>(read), _O_RDONLY | _O_TEXT), "r");
}

void ChildProcess::kill()
{
    if (!m_process)
        return;
    ::TerminateProcess(m_process, 1);
    wait();
}

int ChildProcess::wait()
{
    if (!m_process)
        return -1;
    ::WaitForSingleObject(m_process, INFINITE);
    DWORD status = 0;
    const bool known = ::GetExitCodeProcess(m_process, &status) != 0;
    ::CloseHandle(m_process);
    m_process = nullptr;
    return known ? static_cast<int>(status) : -1;
}

} // namespace orvane::test
