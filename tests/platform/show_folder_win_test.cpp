#include "platform/show_folder.h"

#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <system_error>

namespace orvane::platform {
namespace {

// The shell's own reason, in the system's words, and no dialog of its own. (A folder that is shown opens a window of
// the desktop's, which a test leaves alone.)
TEST(ShowFolder, AFolderThatIsNotThereFailsWithTheShellsReason)
{
    const test::TempDir dir;
    const Error shown = showFolder(pathToUtf8(dir / "not there"));
    ASSERT_TRUE(shown.failed());
    EXPECT_EQ(shown.systemCode(), std::error_code(ERROR_FILE_NOT_FOUND, std::system_category())) << shown.text();
    EXPECT_FALSE(shown.text().empty());
}

} // namespace
} // namespace orvane::platform
