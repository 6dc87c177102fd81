/*
 * Opens a library that the platform itself provides, looks up one present and one absent symbol
 * through the returned handle, then checks how a failed open is reported.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

#ifdef _WIN32
constexpr const char* systemLibrary = "kernel32.dll";
constexpr const char* systemFunction = "GetTickCount";
#else
constexpr const char* systemLibrary = "libc.so.6";
constexpr const char* systemFunction = "strlen";
#endif

TEST(SharedLibrary, OpensASystemLibraryAndFindsItsFunctions)
{
    const Result<void*> library = openSharedLibrary(systemLibrary);
    ASSERT_TRUE(library.ok()) << library.error.text();
    EXPECT_NE(sharedLibrarySymbol(library.value, systemFunction), nullptr);
    // An absent symbol yields null rather than an error Result.
    EXPECT_EQ(sharedLibrarySymbol(library.value, "no_such_function_in_it"), nullptr);
}

TEST(SharedLibrary, AMissingLibraryIsAnErrorNamingIt)
{
    const Result<void*> missing = openSharedLibrary("liborvane-missing.so.9");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that tolerates any trailing reason.
    ASSERT_FALSE(missing.ok());
    // The system's reason follows where it gives one (Wine gives none for a missing DLL).
    EXPECT_EQ(missing.error.text().rfind("load liborvane-missing.so.9", 0), 0u) << missing.error.text();
}

} // namespace
} // namespace orvane::platform
