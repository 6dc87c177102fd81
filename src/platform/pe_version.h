#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orvane::platform {

// Reads n bytes at offset into out; returns false when any of the range lies outside the source.
using ByteReader = std::function<bool(std::uint64_t offset, void* out, std::size_t n)>;

enum class PeVersionStatus {
    ok,          // fixed file information found
    missing,     // not a PE image, or no version resource (what GetFileVersionInfoSizeW reports as 0)
    noFixedInfo, // a version resource whose root block holds fewer than 52 bytes of fixed information
};

struct PeVersion {
    PeVersionStatus status = PeVersionStatus::missing;
    std::uint32_t fileVersionMS = 0; // bytes 8-11 of VS_FIXEDFILEINFO, little-endian
    std::uint32_t fileVersionLS = 0; // bytes 12-15
};

// size is the total size of the source in bytes.
PeVersion readPeVersion(const ByteReader& read, std::uint64_t size);

// Convenience: the whole image in memory.
PeVersion readPeVersion(const unsigned char* data, std::size_t size);

} // namespace orvane::platform
