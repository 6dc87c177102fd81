/*
 * Finds out whether a folder accepts new files by creating one there. Attributes are checked
 * first, so a missing folder or a plain file is an error and not an answer of "no". The probe file
 * then decides: created means writable, refused means not writable, and other failures are passed
 * on as errors.
 */
#include "platform/win/wide.h"
#include "platform/writable_folder.h"

#include "base/paths.h"

#include <string>

namespace orvane::platform {

namespace {

Result<bool> failure(const std::filesystem::path& folder, DWORD code)
{
    return Result<bool>::failure(Error::fromSystem("probe " + pathToUtf8(folder) + ": " + systemMessage(code),
                                                   std::error_code(static_cast<int>(code), std::system_category())));
}

} // namespace

Result<bool> folderWritable(const std::filesystem::path& folder)
{
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failure(folder, GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return failure(folder, ERROR_DIRECTORY);
    // Access lists decide who may create files, and only the system can evaluate them: try it, with a file that
    // goes again when its handle closes.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        // Process ID, tick count and attempt keep probes apart: process 4242 at tick 1000 starts
        // with ".orvane-write-probe-4242-1000-0.tmp", and a retry ends in "-1.tmp" or has a later
        // tick.
        const std::wstring name = L".orvane-write-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt) + L".tmp";
        const std::filesystem::path probe = folder / name;
        // CREATE_NEW refuses an existing name, so the deletion on close cannot hit a file that was
        // there before.
        HANDLE file =
            CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return {true, {}};
        }
        const DWORD code = GetLastError();
        // A taken name says nothing about the folder's rights, so another one is tried.
        if (code == ERROR_FILE_EXISTS)
            continue;
        if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT)
            return {false, {}};
        return failure(folder, code);
    }
    // Reached only when all 100 names were taken.
    return failure(folder, ERROR_FILE_EXISTS);
}

} // namespace orvane::platform
