/*
 * Gives tests a small game folder on disk and reads a PE version from a file through a callback
 * that fetches byte ranges on demand.
 */
#include "support/pe_builder.h"

#include <filesystem>
#include <fstream>

namespace orvane::test {

platform::PeVersion readPeVersionFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        return {};
    }
    const platform::ByteReader read = [&in](std::uint64_t offset, void* out, std::size_t n) {
        // A read past the end leaves failbit set, and later reads would then fail, so the state is
        // reset before each seek.
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        // A short read near the end counts as failure.
        return in.gcount() == static_cast<std::streamsize>(n);
    };
    return platform::readPeVersion(read, static_cast<std::uint64_t>(size));
}

void writeGameFolder(const std::string& folder)
{
    std::filesystem::create_directories(std::filesystem::path(folder) / "Data");
    PeImageOptions options;
    options.version = {3, 3, 5, 12340};
    writeImageFile((std::filesystem::path(folder) / "Wow.exe").string(), buildPeImage(options).bytes);
}

} // namespace orvane::test
