/*
 * Reads an executable's version through the system's version functions, which are looked up at run
 * time. The first call loads the library and fills a shared table of function pointers; later
 * calls reuse it. Each read then asks for the resource's size, copies the resource into a buffer
 * and takes the two version words from its fixed part.
 */
#include "platform/version.h"
#include "platform/win/wide.h"

#include <cstring>
#include <mutex>

namespace orvane::platform {

namespace {

using GetSizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
using GetInfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
using QueryValueFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);

// Filled once under call_once and only read afterwards, so threads can share it without a lock.
struct VersionLibrary {
    // Stays 0 when the library loaded; a null pointer below then means that a function was not
    // found in it.
    DWORD loadError = 0;
    GetSizeFn getSize = nullptr;
    GetInfoFn getInfo = nullptr;
    QueryValueFn queryValue = nullptr;
};

// version.dll is loaded the first time a version is read; it stays loaded for the rest of the run.
const VersionLibrary* versionLibrary()
{
    static VersionLibrary library;
    static std::once_flag once;
    // A failed load also counts as done: it is not tried again, and later reads report the stored
    // error.
    std::call_once(once, [] {
        HMODULE module = LoadLibraryExW(L"version.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module) {
            library.loadError = GetLastError();
            return;
        }
        // The step through void* bridges the general pointer type of GetProcAddress and the
        // function's real signature.
        library.getSize =
            reinterpret_cast<GetSizeFn>(reinterpret_cast<void*>(GetProcAddress(module, "GetFileVersionInfoSizeW")));
        library.getInfo =
            reinterpret_cast<GetInfoFn>(reinterpret_cast<void*>(GetProcAddress(module, "GetFileVersionInfoW")));
        library.queryValue =
            reinterpret_cast<QueryValueFn>(reinterpret_cast<void*>(GetProcAddress(module, "VerQueryValueW")));
    });
    return &library;
}

Result<ExecutableVersion> systemError(DWORD code)
{
    return Result<ExecutableVersion>::failure(
        Error::fromSystem(systemMessage(code), std::error_code(static_cast<int>(code), std::system_category())));
}

// Thirteen DWORD fields of four bytes each; a shorter block is not read.
constexpr UINT fixedFileInfoSize = 52;

} // namespace

Result<ExecutableVersion> executableVersion(const std::string& path)
{
    const VersionLibrary* library = versionLibrary();
    if (!library->getSize || !library->getInfo || !library->queryValue)
        return systemError(library->loadError ? library->loadError : ERROR_PROC_NOT_FOUND);

    const std::wstring widePath = widen(path);
    const DWORD size = library->getSize(widePath.c_str(), nullptr);
    if (size == 0)
        return Result<ExecutableVersion>::failure(Error("version resource is missing"));

    // This buffer must outlive the use of `value`, which VerQueryValueW points into it instead of
    // copying.
    std::string buffer(size, '\0');
    if (!library->getInfo(widePath.c_str(), 0, size, buffer.data()))
        return systemError(GetLastError());

    void* value = nullptr;
    UINT length = 0;
    // The path "\\" names the root block of the resource, which holds the fixed file information.
    if (!library->queryValue(buffer.data(), L"\\", &value, &length) || length < fixedFileInfoSize)
        return systemError(GetLastError());

    // dwFileVersionMS and dwFileVersionLS sit at bytes 8 and 12 of VS_FIXEDFILEINFO.
    DWORD words[2];
    // Copying eight bytes fills both words at once and makes no demand on the alignment of the
    // source.
    std::memcpy(words, static_cast<const unsigned char*>(value) + 8, sizeof words);
    return {versionFromWords(words[0], words[1]), {}};
}

} // namespace orvane::platform
