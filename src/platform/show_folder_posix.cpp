#include "platform/show_folder.h"

#include "base/text.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string_view>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

// What is kept of xdg-open's complaints: its last line names the reason.
constexpr std::size_t stderrKeep = 4096;
// Without process descriptors (kernels before 5.3) the end of xdg-open is looked for this often.
constexpr std::chrono::milliseconds exitPoll(20);

Error errnoError(const std::string& what, int code)
{
    const std::error_code ec(code, std::generic_category());
    return Error::fromSystem(what + ": " + systemReason(ec), ec);
}

// xdg-open's exit codes, from its manual.
std::string exitReason(int code)
{
    switch (code) {
    case 2:
        return "the folder does not exist";
    case 3:
        return "no program to show folders was found";
    case 4:
        return "the file manager could not show the folder";
    default:
        return "xdg-open ended with exit code " + std::to_string(code);
    }
}

std::string lastLine(std::string_view text)
{
    std::string_view rest = trimSpace(text);
    const std::size_t end = rest.find_last_of('\n');
    if (end != std::string_view::npos)
        rest.remove_prefix(end + 1);
    return std::string(trimSpace(rest));
}

void keep(std::string& said, const char* bytes, std::size_t count)
{
    said.append(bytes, count);
    if (said.size() > stderrKeep)
        said.erase(0, said.size() - stderrKeep);
}

// Reads what the pipe holds now; false once it is at its end (every writer gone).
bool readAvailable(int fd, std::string& said, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, timeoutMs) > 0) {
        char buffer[512];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        keep(said, buffer, static_cast<std::size_t>(got));
        timeoutMs = 0;
    }
    return true;
}

Error outcome(int status, const std::string& said)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    const std::string line = lastLine(said);
    if (!line.empty())
        return Error(line);
    if (WIFSIGNALED(status))
        return Error("xdg-open was ended by signal " + std::to_string(WTERMSIG(status)));
    return Error(exitReason(WEXITSTATUS(status)));
}

} // namespace

Error showFolder(const std::string& folder, std::chrono::milliseconds answerLimit)
{
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0)
        return errnoError("start xdg-open", errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    // Nothing else of the launcher's goes along to the file manager (an open HTTPS connection, say).
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own, as the launcher's other children get, with the signals a program starts with.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = "xdg-open";
    std::string target = folder;
    char* argv[] = {program.data(), target.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(errors[1]);
    if (spawned != 0) {
        ::close(errors[0]);
        if (spawned == ENOENT)
            return Error::fromSystem("xdg-open, which shows folders in the desktop's file manager, is not installed",
                                     std::error_code(spawned, std::generic_category()));
        return errnoError("start xdg-open", spawned);
    }

#ifdef SYS_pidfd_open
    // Readable once xdg-open has ended.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    const int ended = -1;
#endif
    std::string said;
    bool pipeOpen = true;
    const auto deadline = Clock::now() + answerLimit;
    for (;;) {
        int status = 0;
        const pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid) {
            // A file manager that xdg-open left running may hold the pipe: only what is there now is read.
            if (pipeOpen)
                readAvailable(errors[0], said, 0);
            ::close(errors[0]);
            if (ended >= 0)
                ::close(ended);
            return outcome(status, said);
        }
        if (waited < 0 && errno != EINTR) {
            const int code = errno;
            ::close(errors[0]);
            if (ended >= 0)
                ::close(ended);
            return errnoError("wait for xdg-open", code);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        const auto wait = ended >= 0 ? left : std::min(left, exitPoll);
        pollfd watched[2] = {{pipeOpen ? errors[0] : -1, POLLIN, 0}, {ended, POLLIN, 0}};
        if (::poll(watched, 2, static_cast<int>(wait.count())) > 0 && watched[0].revents != 0)
            pipeOpen = readAvailable(errors[0], said, 0);
    }
    // Still running: xdg-open runs the file manager itself, which shows the folder. It is reaped whenever it ends.
    ::close(errors[0]);
    if (ended >= 0)
        ::close(ended);
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

} // namespace orvane::platform
