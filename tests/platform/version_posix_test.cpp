#include "platform/version.h"

#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

// Windows' own library pads a version block cut short by the end of the file; the portable reader refuses it.
TEST(ExecutableVersion, TruncatedClientHasNoVersion)
{
    test::PeImageOptions options;
    options.version = {3, 3, 5, 12340};
    test::PeImage pe = test::buildPeImage(options);
    pe.bytes.resize(pe.versionBlock + 20);
    test::TempDir dir;
    test::writeImageFile(pathToUtf8(dir / "Wow.exe"), pe.bytes);
    EXPECT_FALSE(executableVersion(pathToUtf8(dir / "Wow.exe")).ok());
}

} // namespace
} // namespace orvane::platform
