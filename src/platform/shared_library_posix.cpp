/*
 * Opens libraries and finds their symbols through the dynamic loader.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace orvane::platform {

Result<void*> openSharedLibrary(const std::string& name)
{
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the symbols out of later lookups by other libraries.
    void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        return Result<void*>::failure(Error("load " + name + ": " + (reason ? reason : "not found")));
    }
    return {library, {}};
}

void* sharedLibrarySymbol(void* library, const char* name)
{
    return ::dlsym(library, name);
}

} // namespace orvane::platform
