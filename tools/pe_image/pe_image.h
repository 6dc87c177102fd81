#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Generates small but well-formed Windows PE images carrying a version resource, so version reading can be tested
// without shipping binaries, and stand-in game executables made. The images are meant to be accepted by the real
// Windows version library as well.

namespace orvane::pe {

struct FileVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t patch = 0;
    std::uint16_t build = 0;

    // dwFileVersionMS / dwFileVersionLS as VS_FIXEDFILEINFO stores them.
    std::uint32_t ms() const { return (std::uint32_t{major} << 16) | minor; }
    std::uint32_t ls() const { return (std::uint32_t{patch} << 16) | build; }
};

struct VersionLanguage {
    std::uint16_t language = 0;
    FileVersion version;
};

inline constexpr std::uint16_t kResourceTypeIcon = 3;      // RT_ICON
inline constexpr std::uint16_t kResourceTypeVersion = 16;  // RT_VERSION
inline constexpr std::uint16_t kResourceTypeManifest = 24; // RT_MANIFEST

struct PeImageOptions {
    bool pe32Plus = false;
    bool withVersionResource = true;
    FileVersion version{1, 0, 0, 0};
    std::uint16_t language = 0x0409; // language id of the version resource's data entry
    // Replaces wValueLength of the root block; the block then holds exactly that many bytes of fixed information
    // (zero-padded beyond the 52 bytes of VS_FIXEDFILEINFO).
    std::optional<std::uint16_t> valueLength;
    // The root block's key. Windows never checks it, but its length decides where the fixed information starts.
    std::u16string rootKey = u"VS_VERSION_INFO";
    // Further language entries of the version resource, each with its own numbers.
    std::vector<VersionLanguage> otherLanguages;
    // Unrelated resource types (RT_ICON, RT_MANIFEST, ...) placed beside RT_VERSION in id order.
    std::vector<std::uint16_t> otherResourceTypes;
    // Adds a type identified by a name string; such entries precede all id entries in a resource directory.
    bool namedResourceType = false;
};

struct PeImage {
    std::vector<unsigned char> bytes;

    // File offsets of the structures tests like to corrupt. The version ones are 0 without a version resource.
    std::size_t ntHeaders = 0;        // "PE\0\0"
    std::size_t optionalHeader = 0;   // IMAGE_OPTIONAL_HEADER32/64
    std::size_t dataDirectories = 0;  // IMAGE_DATA_DIRECTORY[16]
    std::size_t sectionTable = 0;     // the only section: .rsrc
    std::size_t resourceRoot = 0;     // root IMAGE_RESOURCE_DIRECTORY
    std::size_t versionTypeEntry = 0; // the root's IMAGE_RESOURCE_DIRECTORY_ENTRY for RT_VERSION
    std::size_t versionNames = 0;     // the RT_VERSION directory (its single entry is VS_VERSION_INFO)
    std::size_t versionLanguages = 0; // the VS_VERSION_INFO directory of language entries
    std::size_t versionDataEntry = 0; // IMAGE_RESOURCE_DATA_ENTRY for PeImageOptions::language
    std::size_t versionBlock = 0;     // its VS_VERSIONINFO block
    std::size_t versionBlockSize = 0; // == the data entry's Size
};

PeImage buildPeImage(const PeImageOptions& options = {});

// Creates or replaces the file with the bytes; throws std::runtime_error when it cannot.
void writeImageFile(const std::string& path, const std::vector<unsigned char>& bytes);

// Little-endian patching helpers for corruption tests.
void put16(std::vector<unsigned char>& bytes, std::size_t offset, std::uint16_t value);
void put32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t get32(const std::vector<unsigned char>& bytes, std::size_t offset);

} // namespace orvane::pe
