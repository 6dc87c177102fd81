#include "platform/process.h"

#include "base/text.h"

#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

bool runsOnWindows()
{
    return false;
}

std::string executableSuffix()
{
    return {};
}

std::int64_t currentProcessId()
{
    return static_cast<std::int64_t>(::getpid());
}

Result<std::string> executablePath()
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return Result<std::string>::failure(Error::fromSystem("cannot determine executable path: " + ec.message(), ec));
    return {p.string(), {}};
}

namespace {

// What the starting children report through the pipe, in whichever order they get there: the new process's ID,
// and only on failure the step that failed and its error number.
struct StartReport {
    int kind = 0; // 1: the process's ID, 2: chdir failed, 3: exec failed
    int error = 0;
    std::int64_t id = 0;
};

bool isExecutable(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string findOnPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + program;
        if (isExecutable(candidate))
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

Error startError(const std::string& program, const std::string& what, int code)
{
    const std::error_code ec(code, std::generic_category());
    return Error::fromSystem(what + " " + program + ": " + systemReason(ec), ec);
}

bool readFully(int fd, void* out, std::size_t n)
{
    auto* p = static_cast<char*>(out);
    while (n > 0) {
        const ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

Result<std::int64_t> startDetached(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& workingFolder)
{
    using R = Result<std::int64_t>;
    std::string resolved = findOnPath(program);
    if (resolved.empty())
        return R::failure(startError(program, "exec", ENOENT));
    // The program runs in another folder: a path found relative to this one must not change meaning there.
    std::error_code absoluteError;
    resolved = std::filesystem::absolute(resolved, absoluteError).string();

    // Everything the children need is prepared before fork: after it only async-signal-safe calls are allowed.
    std::vector<std::string> argvText = {program};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return R::failure(startError(program, "start", errno));

    const pid_t middle = ::fork();
    if (middle < 0) {
        const int code = errno;
        ::close(report[0]);
        ::close(report[1]);
        return R::failure(startError(program, "start", code));
    }
    if (middle == 0) {
        // The middle child only starts the program in a session of its own and leaves at once, so the program is
        // adopted by init and never becomes a zombie of the launcher.
        ::close(report[0]);
        ::setsid();
        // _Fork runs no atfork handlers, which a child of a multi-threaded process must not.
        const pid_t program_pid = ::_Fork();
        if (program_pid < 0)
            ::_exit(1);
        if (program_pid > 0) {
            const StartReport started{1, 0, program_pid};
            (void)!::write(report[1], &started, sizeof started);
            ::_exit(0);
        }
        StartReport failure;
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            if (null > STDERR_FILENO)
                ::close(null);
        }
        // Nothing else of the launcher's goes along (an open HTTPS connection, say): every other descriptor closes
        // at exec. The report pipe is close-on-exec already.
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            const long limit = ::sysconf(_SC_OPEN_MAX);
            for (int fd = 3; fd < (limit > 0 && limit < 65536 ? limit : 65536); ++fd)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) {
            failure = {2, errno, 0};
        } else {
            ::execv(resolved.c_str(), argv.data());
            failure = {3, errno, 0};
        }
        (void)!::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }

    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // Both ends close when the program has started (the pipe closes on exec) or failed to.
    std::int64_t id = 0;
    StartReport failure;
    for (StartReport r; readFully(report[0], &r, sizeof r);) {
        if (r.kind == 1)
            id = r.id;
        else
            failure = r;
    }
    ::close(report[0]);
    if (failure.kind == 2)
        return R::failure(startError(workingFolder, "chdir", failure.error));
    if (failure.kind == 3)
        return R::failure(startError(program, "exec", failure.error));
    if (id == 0)
        return R::failure(startError(program, "start", ECHILD));
    return {id, {}};
}

Result<std::int64_t> startGame(const std::string& executable, const std::string& folder)
{
    // The game is a Windows program: Wine runs it, with this process's environment (and so the user's WINEPREFIX).
    const std::string wine = findOnPath("wine");
    if (wine.empty())
        return Result<std::int64_t>::failure(Error("cannot start the game: wine was not found on PATH"));
    return startDetached(wine, {executable}, folder);
}

} // namespace orvane::platform
