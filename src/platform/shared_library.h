#pragma once

// Libraries of the system loaded when first needed rather than with the program.

#include "base/error.h"

#include <string>

namespace orvane::platform {

// Opens a shared library of the system by its file name ("libcurl.so.4"), found the way the system finds the
// program's own libraries. It stays loaded until the process ends: what it hands out may be used until then.
Result<void*> openSharedLibrary(const std::string& name);

// The address of a function or variable of an opened library, or null when it has none of that name.
void* sharedLibrarySymbol(void* library, const char* name);

// Points `target` at the function of that name in an opened library; false when it has none.
template <typename Function> bool findSharedLibraryFunction(void* library, const char* name, Function& target)
{
    target = reinterpret_cast<Function>(sharedLibrarySymbol(library, name));
    return target != nullptr;
}

} // namespace orvane::platform
