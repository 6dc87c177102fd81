/*
 * Ends the child before closing its pipe, and hands out its output line by line with the break
 * removed.
 */
#include "support/child_process.h"

namespace orvane::test {

ChildProcess::~ChildProcess()
{
    kill();
    if (m_out)
        std::fclose(m_out);
}

std::string ChildProcess::line()
{
    char buffer[4096];
    if (!m_out || !std::fgets(buffer, sizeof buffer, m_out))
        return {};
    std::string s = buffer;
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

} // namespace orvane::test
