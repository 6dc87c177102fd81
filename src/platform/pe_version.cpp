#include "platform/pe_version.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <optional>

// The lookup follows what GetFileVersionInfoW + VerQueryValueW(L"\\") do with an image loaded as a data file
// (Wine's ntdll/kernelbase serve as the readable reference): RT_VERSION -> VS_VERSION_INFO -> a language, using
// the same binary search and language fallback, so the launcher sees on Linux the version Windows would show.
// Every offset comes from an untrusted file, so each read is range-checked against the source size, and any failed
// read fails the whole lookup: where the loader would fault we report "missing" rather than guess.

namespace orvane::platform {
namespace {

constexpr std::uint16_t kVersionResourceType = 16; // RT_VERSION, a.k.a. VS_FILE_INFO
constexpr std::uint16_t kVersionResourceName = 1;  // VS_VERSION_INFO
constexpr std::uint16_t kLangNeutral = 0x0000;     // MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)
constexpr std::uint16_t kLangEnglishUs = 0x0409;   // MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)
constexpr std::uint16_t kLangEnglish = 0x0009;     // MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL)
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr std::uint32_t kFixedFileInfoSize = 52;     // sizeof(VS_FIXEDFILEINFO)
constexpr std::uint32_t kVersionBlockHeaderSize = 6; // wLength, wValueLength, wType

constexpr std::uint64_t kNtHeaderPrefixSize = 26; // "PE\0\0", IMAGE_FILE_HEADER, OptionalHeader.Magic
constexpr std::uint64_t kOptionalHeaderOffset = 24;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint64_t kResourceDirectoryHeaderSize = 16;
constexpr std::uint64_t kResourceEntrySize = 8;
constexpr std::uint32_t kResourceDataDirectory = 2; // IMAGE_DIRECTORY_ENTRY_RESOURCE

std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Range-checked access to the source. The first failed read is sticky: once the loader would have faulted, no later
// step may fall through to another candidate (say, the next language) and produce a version Windows never would.
class Image {
public:
    Image(const ByteReader& read, std::uint64_t size) : m_read(read), m_size(size) {}

    bool contains(std::uint64_t offset, std::uint64_t n) const { return n <= m_size && offset <= m_size - n; }

    bool read(std::uint64_t offset, unsigned char* out, std::size_t n)
    {
        if (m_failed) {
            return false;
        }
        if (!contains(offset, n) || !m_read(offset, out, n)) {
            m_failed = true;
            return false;
        }
        return true;
    }

    bool failed() const { return m_failed; }

private:
    const ByteReader& m_read;
    std::uint64_t m_size;
    bool m_failed = false;
};

struct Layout {
    std::uint64_t sectionTable = 0;
    std::uint32_t sectionCount = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::uint32_t resourceRva = 0;
};

std::optional<Layout> readLayout(Image& image)
{
    std::array<unsigned char, 64> dos{};
    if (!image.read(0, dos.data(), dos.size()) || dos[0] != 'M' || dos[1] != 'Z') {
        return std::nullopt;
    }
    // e_lfanew is a signed LONG; a negative one points before the file and can never name real headers.
    const auto lfanew = static_cast<std::int32_t>(le32(&dos[0x3c]));
    if (lfanew < 0) {
        return std::nullopt;
    }
    const auto nt = static_cast<std::uint64_t>(lfanew);
    std::array<unsigned char, kNtHeaderPrefixSize> prefix{};
    if (!image.read(nt, prefix.data(), prefix.size()) || std::memcmp(prefix.data(), "PE\0\0", 4) != 0) {
        return std::nullopt;
    }
    const std::uint16_t sectionCount = le16(&prefix[6]);
    const std::uint16_t optionalHeaderSize = le16(&prefix[20]);

    // Only the position of NumberOfRvaAndSizes and the data directories differs between the two layouts.
    std::size_t rvaCountAt = 0;
    std::size_t directoriesAt = 0;
    switch (le16(&prefix[24])) {
    case 0x10b: // PE32
        rvaCountAt = 92;
        directoriesAt = 96;
        break;
    case 0x20b: // PE32+
        rvaCountAt = 108;
        directoriesAt = 112;
        break;
    default:
        return std::nullopt;
    }
    const std::uint64_t optional = nt + kOptionalHeaderOffset;
    std::array<unsigned char, 112 + 8 * (kResourceDataDirectory + 1)> header{};
    const std::size_t headerBytes = directoriesAt + 8 * (kResourceDataDirectory + 1);
    if (!image.read(optional, header.data(), headerBytes)) {
        return std::nullopt;
    }
    if (le32(&header[rvaCountAt]) <= kResourceDataDirectory) {
        return std::nullopt;
    }
    const std::uint32_t resourceRva = le32(&header[directoriesAt + 8 * kResourceDataDirectory]);
    const std::uint32_t resourceSize = le32(&header[directoriesAt + 8 * kResourceDataDirectory + 4]);
    // The loader treats an address of 0 as "no resources" and rejects a directory too small for its own header.
    if (resourceRva == 0 || resourceSize < kResourceDirectoryHeaderSize) {
        return std::nullopt;
    }
    // The version library refuses an image whose section table runs past the end of the file (Wine's does on both of
    // its paths, mapping the image and parsing the file), even when the section that matters comes first.
    const std::uint64_t sectionTable = optional + optionalHeaderSize;
    if (!image.contains(sectionTable, sectionCount * kSectionHeaderSize)) {
        return std::nullopt;
    }
    const std::uint32_t sizeOfHeaders = le32(&header[60]); // at the same offset in both layouts
    return Layout{sectionTable, sectionCount, sizeOfHeaders, resourceRva};
}

// Maps an RVA to a file offset the way RtlImageRvaToVa does for an image loaded as a data file: the first section
// whose raw data (not VirtualSize, which may extend past what the file holds) covers the address.
std::optional<std::uint64_t> fileOffsetOf(Image& image, const Layout& layout, std::uint32_t rva)
{
    for (std::uint32_t i = 0; i < layout.sectionCount; ++i) {
        std::array<unsigned char, 12> section{}; // VirtualAddress, SizeOfRawData, PointerToRawData
        if (!image.read(layout.sectionTable + i * kSectionHeaderSize + 12, section.data(), section.size())) {
            return std::nullopt;
        }
        const std::uint32_t virtualAddress = le32(&section[0]);
        const std::uint32_t rawSize = le32(&section[4]);
        const std::uint32_t rawPointer = le32(&section[8]);
        if (rva >= virtualAddress && rva - virtualAddress < rawSize) {
            return std::uint64_t{rawPointer} + (rva - virtualAddress);
        }
    }
    return std::nullopt;
}

// A resource directory: offsets inside it are relative to the root of the resource tree. The tree is only ever
// walked three levels deep (type, name, language), so a directory pointing back at an ancestor cannot loop.
class ResourceTree {
public:
    ResourceTree(Image& image, std::uint64_t root) : m_image(image), m_root(root) {}

    struct Directory {
        std::uint64_t offset = 0;
        std::uint32_t namedCount = 0;
        std::uint32_t idCount = 0;
    };

    std::optional<Directory> directory(std::uint32_t offsetFromRoot)
    {
        std::array<unsigned char, kResourceDirectoryHeaderSize> header{};
        const std::uint64_t offset = m_root + offsetFromRoot;
        if (!m_image.read(offset, header.data(), header.size())) {
            return std::nullopt;
        }
        return Directory{offset, le16(&header[12]), le16(&header[14])};
    }

    // Binary search over the id entries, which follow the named ones, exactly like the loader: a tree whose ids are
    // not sorted yields what Windows yields, not what a linear scan would. An id match of the wrong kind (a data
    // entry where a subdirectory is expected, or the reverse) ends the search, as it does in the loader.
    std::optional<std::uint32_t> findById(const Directory& dir, std::uint16_t id, bool wantSubdirectory)
    {
        std::int64_t low = dir.namedCount;
        std::int64_t high = std::int64_t{dir.namedCount} + dir.idCount - 1;
        while (low <= high) {
            const std::int64_t middle = (low + high) / 2;
            const auto entry = entryAt(dir, static_cast<std::uint32_t>(middle));
            if (!entry) {
                return std::nullopt;
            }
            const auto entryId = static_cast<std::uint16_t>(entry->name); // the loader compares only the low word
            if (entryId == id) {
                return isWanted(*entry, wantSubdirectory) ? std::optional(target(*entry)) : std::nullopt;
            }
            if (entryId > id) {
                high = middle - 1;
            } else {
                low = middle + 1;
            }
        }
        return std::nullopt;
    }

    // First entry of the wanted kind, named entries included; the fallback when no preferred language exists.
    std::optional<std::uint32_t> findFirst(const Directory& dir, bool wantSubdirectory)
    {
        const std::uint32_t count = dir.namedCount + dir.idCount; // at most 2 * 65535 entries
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto entry = entryAt(dir, i);
            if (!entry) {
                return std::nullopt;
            }
            if (isWanted(*entry, wantSubdirectory)) {
                return target(*entry);
            }
        }
        return std::nullopt;
    }

    std::uint64_t at(std::uint32_t offsetFromRoot) const { return m_root + offsetFromRoot; }

private:
    struct Entry {
        std::uint32_t name = 0;
        std::uint32_t offset = 0;
    };

    std::optional<Entry> entryAt(const Directory& dir, std::uint32_t index)
    {
        std::array<unsigned char, kResourceEntrySize> raw{};
        if (!m_image.read(dir.offset + kResourceDirectoryHeaderSize + index * kResourceEntrySize, raw.data(),
                          raw.size())) {
            return std::nullopt;
        }
        return Entry{le32(&raw[0]), le32(&raw[4])};
    }

    static bool isWanted(const Entry& entry, bool wantSubdirectory)
    {
        return ((entry.offset & kSubdirectoryFlag) != 0) == wantSubdirectory;
    }

    static std::uint32_t target(const Entry& entry) { return entry.offset & ~kSubdirectoryFlag; }

    Image& m_image;
    std::uint64_t m_root;
};

// GetFileVersionInfoSizeW asks for the neutral language; the loader then walks the locale's fallback list, which on an
// English (US) system adds en-US and then English with a neutral sublanguage. Failing all of them, Windows takes
// whichever data entry comes first. The launcher should report the same version whatever the machine's locale, so it
// always uses the en-US list.
std::optional<std::uint32_t> findLanguage(ResourceTree& tree, const ResourceTree::Directory& dir)
{
    for (const std::uint16_t language : {kLangNeutral, kLangEnglishUs, kLangEnglish}) {
        if (const auto entry = tree.findById(dir, language, false)) {
            return entry;
        }
    }
    return tree.findFirst(dir, false);
}

PeVersion withStatus(PeVersionStatus status)
{
    PeVersion result;
    result.status = status;
    return result;
}

// The root VS_VERSIONINFO block: wLength, wValueLength, wType, the NUL-terminated key, padding to a 4-byte boundary
// relative to the block start, then the value, which for the root is the VS_FIXEDFILEINFO that
// VerQueryValueW(L"\\") returns. The block has to fit in the resource and the value in the block; anything else is a
// version resource without usable fixed information.
PeVersion readFixedInfo(Image& image, std::uint64_t block, std::uint32_t resourceSize)
{
    if (resourceSize < kVersionBlockHeaderSize) {
        return withStatus(PeVersionStatus::noFixedInfo);
    }
    std::array<unsigned char, kVersionBlockHeaderSize> header{};
    if (!image.read(block, header.data(), header.size())) {
        return withStatus(PeVersionStatus::missing);
    }
    const std::uint32_t blockLength = le16(&header[0]);
    const std::uint32_t valueLength = le16(&header[2]);
    // A block claiming more than the resource holds would send VerQueryValueW past the copied data; no caller can
    // trust what it finds there.
    if (blockLength > resourceSize) {
        return withStatus(PeVersionStatus::noFixedInfo);
    }

    // Scan the key in small chunks: the block is at most 64 KiB, but the key is normally a few dozen bytes.
    std::uint32_t keyEnd = 0; // just past the key's terminating NUL
    std::array<unsigned char, 64> chunk{};
    for (std::uint32_t at = kVersionBlockHeaderSize; keyEnd == 0;) {
        if (blockLength < at || blockLength - at < 2) {
            return withStatus(PeVersionStatus::noFixedInfo); // no terminator inside the block
        }
        const auto n = std::min<std::uint32_t>(static_cast<std::uint32_t>(chunk.size()), (blockLength - at) & ~1u);
        if (!image.read(block + at, chunk.data(), n)) {
            return withStatus(PeVersionStatus::missing);
        }
        for (std::uint32_t i = 0; i < n; i += 2) {
            if (le16(&chunk[i]) == 0) {
                keyEnd = at + i + 2;
                break;
            }
        }
        at += n;
    }

    const std::uint32_t value = (keyEnd + 3) & ~3u;
    if (valueLength < kFixedFileInfoSize || value > blockLength || blockLength - value < valueLength) {
        return withStatus(PeVersionStatus::noFixedInfo);
    }
    std::array<unsigned char, 8> fileVersion{}; // dwFileVersionMS, dwFileVersionLS
    if (!image.read(block + value + 8, fileVersion.data(), fileVersion.size())) {
        return withStatus(PeVersionStatus::missing);
    }
    PeVersion result;
    result.status = PeVersionStatus::ok;
    result.fileVersionMS = le32(&fileVersion[0]);
    result.fileVersionLS = le32(&fileVersion[4]);
    return result;
}

PeVersion lookUp(Image& image)
{
    const auto layout = readLayout(image);
    if (!layout) {
        return withStatus(PeVersionStatus::missing);
    }
    // A resource directory inside the headers is addressed directly, as RtlImageDirectoryEntryToData does.
    const auto root = layout->resourceRva < layout->sizeOfHeaders ? std::optional<std::uint64_t>(layout->resourceRva)
                                                                  : fileOffsetOf(image, *layout, layout->resourceRva);
    if (!root) {
        return withStatus(PeVersionStatus::missing);
    }

    ResourceTree tree(image, *root);
    const auto types = tree.directory(0);
    const auto typeOffset = types ? tree.findById(*types, kVersionResourceType, true) : std::nullopt;
    const auto names = typeOffset ? tree.directory(*typeOffset) : std::nullopt;
    const auto nameOffset = names ? tree.findById(*names, kVersionResourceName, true) : std::nullopt;
    const auto languages = nameOffset ? tree.directory(*nameOffset) : std::nullopt;
    const auto dataEntry = languages ? findLanguage(tree, *languages) : std::nullopt;
    if (!dataEntry) {
        return withStatus(PeVersionStatus::missing);
    }

    std::array<unsigned char, 8> entry{}; // IMAGE_RESOURCE_DATA_ENTRY: OffsetToData (an RVA), Size
    if (!image.read(tree.at(*dataEntry), entry.data(), entry.size())) {
        return withStatus(PeVersionStatus::missing);
    }
    const std::uint32_t dataSize = le32(&entry[4]);
    const auto data = fileOffsetOf(image, *layout, le32(&entry[0]));
    // GetFileVersionInfoW copies the whole resource, so one that runs past the end of the file cannot be loaded.
    if (!data || !image.contains(*data, dataSize)) {
        return withStatus(PeVersionStatus::missing);
    }
    return readFixedInfo(image, *data, dataSize);
}

} // namespace

PeVersion readPeVersion(const ByteReader& read, std::uint64_t size)
{
    if (!read) {
        return withStatus(PeVersionStatus::missing);
    }
    Image image(read, size);
    PeVersion result = lookUp(image);
    // Belt and braces: whatever a step concluded, a failed read means the answer rests on bytes we never saw.
    if (image.failed()) {
        return withStatus(PeVersionStatus::missing);
    }
    return result;
}

PeVersion readPeVersion(const unsigned char* data, std::size_t size)
{
    const ByteReader read = [data, size](std::uint64_t offset, void* out, std::size_t n) {
        if (n > size || offset > size - n) {
            return false;
        }
        if (n != 0) {
            std::memcpy(out, data + offset, n);
        }
        return true;
    };
    return readPeVersion(read, size);
}

} // namespace orvane::platform
