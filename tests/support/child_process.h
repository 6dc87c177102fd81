#pragma once

#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace orvane::test {

// A program started with its standard output on a pipe, killed (if still running) and reaped when the object
// goes. Element 0 of the arguments is the program's path.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of output without its line break, or "" at the end of the output.
    std::string line();
    void kill();
    // Waits for the program to end; returns its exit status, or -1 when it did not exit normally.
    int wait();

private:
#ifdef _WIN32
    void* m_process = nullptr; // the process's HANDLE
#else
    pid_t m_pid = -1;
#endif
    std::FILE* m_out = nullptr;
};

} // namespace orvane::test
