#include "support/folder_link.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace orvane::test {

namespace {

bool isReparsePoint(const std::filesystem::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Wine's own name of a file on its host, or empty outside Wine.
std::string hostPath(const std::filesystem::path& path)
{
    using UnixFileName = char*(CDECL*)(const WCHAR*);
    const auto toUnix = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return {};
    char* name = toUnix(path.c_str());
    if (!name)
        return {};
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

} // namespace

void makeFolderLink(const std::filesystem::path& target, const std::filesystem::path& link)
{
    // Without administrator rights Windows makes the link only in developer mode, with this flag.
    constexpr DWORD allowUnprivileged = 0x2;
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | allowUnprivileged) &&
        isReparsePoint(link))
        return;

    // Wine 8 answers the call above without making a link and has no junctions. A symbolic link made on its host
    // is what it shows to programs as a folder with a reparse point, the very case to handle; the host's ln makes
    // one.
    const std::string hostTarget = hostPath(target);
    const std::string hostLink = hostPath(link);
    if (hostTarget.empty() || hostLink.empty())
        throw std::runtime_error("no way to make a folder link here");
    std::wstring command = L"/bin/ln -s \"" + std::filesystem::path(hostTarget).wstring() + L"\" \"" +
                           std::filesystem::path(hostLink).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        throw std::runtime_error("cannot start the host's ln: error " + std::to_string(GetLastError()));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine does not let a Windows program wait for a host process; the link appearing is the sign.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!isReparsePoint(link)) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("the host's ln made no link");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace orvane::test
