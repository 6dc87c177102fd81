/*
 * Forks a child that gives up root, runs the work and sends its text back through a pipe.
 */
#include "support/unprivileged.h"

#include <sys/wait.h>
#include <unistd.h>

namespace orvane::test {

std::string runUnprivileged(const std::function<std::string()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    // The group changes first, since setgid needs the rights that setuid gives up.
    if (pid == 0) {
        ::close(fds[0]);
        // The user and group "nobody".
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const std::string text = work();
        (void)!::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // Reading comes before waitpid, because a text larger than the pipe holds would block the
    // child.
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

} // namespace orvane::test
