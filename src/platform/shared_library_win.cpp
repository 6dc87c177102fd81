/*
 * Opens DLLs from a restricted set of folders and finds their exports, passing the module handle
 * to callers as a plain pointer.
 */
#include "platform/shared_library.h"

#include "platform/win/wide.h"

#include <windows.h>

#include <system_error>

namespace orvane::platform {

Result<void*> openSharedLibrary(const std::string& name)
{
    // The system folder and the program's own, never the current folder.
    HMODULE library = ::LoadLibraryExW(widen(name).c_str(), nullptr,
                                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library)
        return Result<void*>::failure(Error::fromSystem(
            "load " + name, std::error_code(static_cast<int>(::GetLastError()), std::system_category())));
    return {reinterpret_cast<void*>(library), {}};
}

// The library must be a handle from openSharedLibrary, because it is cast back to HMODULE
// unchecked. Export names are narrow strings in Windows, so the name is not widened.
void* sharedLibrarySymbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace orvane::platform
