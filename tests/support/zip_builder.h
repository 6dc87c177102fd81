#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

// One entry of a hand-made ZIP archive. Every header field the readers look at can be set, including ones a
// well-behaved writer would never produce (a wrong checksum, a size that does not match the content).
struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = false;
    // Unix mode bits (type and permissions) stored in the upper half of the external attributes, as Unix writers
    // do; 0 stores MS-DOS attributes instead.
    std::uint32_t unixMode = 0100644;
    std::uint32_t dosAttributes = 0;
    std::optional<std::uint64_t> declaredSize; // uncompressed size in the headers; the real one by default
    std::optional<std::uint32_t> crc;          // the real CRC-32 by default

    static ZipEntry file(std::string name, std::string data)
    {
        ZipEntry e;
        e.name = std::move(name);
        e.data = std::move(data);
        return e;
    }
    static ZipEntry folder(std::string name)
    {
        ZipEntry e;
        e.name = std::move(name);
        e.unixMode = 040755;
        return e;
    }
};

// The bytes of a ZIP archive holding the entries in order.
std::string buildZip(const std::vector<ZipEntry>& entries);

} // namespace orvane::test
