/*
 * Reads a Windows executable's version without Windows, by parsing the file itself. The parser
 * gets the file's size and a callback that reads bytes at an offset; the two version words it
 * finds become the version text.
 */
#include "platform/pe_version.h"
#include "platform/version.h"

#include "base/paths.h"

#include <fstream>

namespace orvane::platform {

Result<ExecutableVersion> executableVersion(const std::string& path)
{
    std::ifstream file(pathFromUtf8(path), std::ios::binary);
    if (!file)
        return Result<ExecutableVersion>::failure(Error("version resource is missing"));
    file.seekg(0, std::ios::end);
    // tellg() gives -1 when the position cannot be told, as for a failed seek.
    const std::streamoff end = file.tellg();
    if (end < 0)
        return Result<ExecutableVersion>::failure(Error("version resource is missing"));

    const ByteReader read = [&file](std::uint64_t offset, void* out, std::size_t n) {
        // An earlier read past the end leaves error bits set, and the next read would fail without
        // this reset.
        file.clear();
        file.seekg(static_cast<std::streamoff>(offset));
        file.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        // A read must deliver all n bytes: 10 wanted with 6 left sets the end-of-file bit, but
        // gcount() is 6, so it fails.
        return file.good() || (file.eof() && static_cast<std::size_t>(file.gcount()) == n);
    };
    const PeVersion found = readPeVersion(read, static_cast<std::uint64_t>(end));
    switch (found.status) {
    case PeVersionStatus::ok:
        return {versionFromWords(found.fileVersionMS, found.fileVersionLS), {}};
    case PeVersionStatus::noFixedInfo:
        return Result<ExecutableVersion>::failure(Error("version resource has no fixed file information"));
    case PeVersionStatus::missing:
        break;
    }
    return Result<ExecutableVersion>::failure(Error("version resource is missing"));
}

} // namespace orvane::platform
