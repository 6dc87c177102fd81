#include "platform/running_mark.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace orvane::platform {
namespace {

// Whether an installer finds the mark: it opens the mutex by name, as the Windows installer's script does.
bool installerSees(const std::wstring& name)
{
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (mutex == nullptr)
        return false;
    CloseHandle(mutex);
    return true;
}

TEST(RunningMark, IsSeenByNameOnceHeldAndHeldByEveryLauncher)
{
    const std::string name = "Orvane.Test.Running." + std::to_string(GetCurrentProcessId());
    const std::wstring wide(name.begin(), name.end());
    EXPECT_FALSE(installerSees(wide));

    const Error held = holdRunningMark(name);
    ASSERT_TRUE(held.ok()) << held.text();
    EXPECT_TRUE(installerSees(wide));
    EXPECT_FALSE(installerSees(wide + L".other"));

    // A second launcher (for other settings, or one that hands over to the first) holds the same mark.
    const Error again = holdRunningMark(name);
    EXPECT_TRUE(again.ok()) << again.text();
    EXPECT_TRUE(installerSees(wide));
}

} // namespace
} // namespace orvane::platform
