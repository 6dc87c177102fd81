/*
 * Builds a minimal Windows executable image in memory whose single section can hold a version
 * resource, and saves byte vectors to disk. buildPeImage turns the options into a list of resource
 * types, with versionResource and filler supplying their bytes, and resourceSection lays these out
 * as a directory tree. The headers are written after that because they need the finished section
 * size, and the checksum comes last because it covers them both. ResourceLayout carries
 * section-relative offsets back, which become file offsets for the caller. The append helpers grow
 * a buffer, while put16 and put32 overwrite bytes that already exist.
 */
#include "pe_image/pe_image.h"

#include <filesystem>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace orvane::pe {
namespace {

constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
// With the larger 64-bit optional header the headers end at 0x80 + 4 + 20 + 240 + 40 = 0x1B0. The
// value is also the file offset of the section, so it has to stay a multiple of kFileAlignment.
constexpr std::uint32_t kHeadersSize = 0x200;             // SizeOfHeaders; everything below fits easily
constexpr std::uint32_t kResourceRva = kSectionAlignment; // .rsrc is the first and only section
constexpr std::size_t kNtHeadersOffset = 0x80;            // e_lfanew, leaving room for a DOS stub as linkers do
constexpr std::uint16_t kCodePageUnicode = 1200;          // 0x04B0, as resource compilers write it

// 0x201 with alignment 0x200 gives 0x400, and an exact multiple, zero included, stays as it is.
// The sum must fit in 32 bits.
std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

void pad(std::vector<unsigned char>& bytes, std::size_t alignment)
{
    bytes.resize((bytes.size() + alignment - 1) / alignment * alignment, 0);
}

void append16(std::vector<unsigned char>& out, std::uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void append32(std::vector<unsigned char>& out, std::uint32_t value)
{
    append16(out, static_cast<std::uint16_t>(value));
    append16(out, static_cast<std::uint16_t>(value >> 16));
}

void appendWide(std::vector<unsigned char>& out, const std::u16string& text)
{
    for (const char16_t c : text) {
        append16(out, static_cast<std::uint16_t>(c));
    }
    append16(out, 0);
}

// Turns each char into one UTF-16 unit with no decoding, which is right for ASCII only. The
// callers here pass fixed keys, hex digits and dotted numbers.
std::u16string widen(const std::string& text)
{
    return {text.begin(), text.end()};
}

// One node of a VS_VERSIONINFO tree. Keys, values and children all start on 4-byte boundaries relative to the
// block; wLength covers the header up to the end of the last child but not any padding after it.
struct VersionNode {
    std::u16string key;
    std::uint16_t type = 0; // 1 = text value
    std::vector<unsigned char> value;
    std::uint16_t valueLength = 0; // bytes for binary values, characters (with NUL) for text values
    std::vector<VersionNode> children;
};

// Each child is built in its own buffer, and its inner padding stays right because the parent pads
// to 4 bytes before appending it. With the key VS_VERSION_INFO the header and key take 6 + 32 = 38
// bytes, so the value starts at offset 40.
std::vector<unsigned char> serialize(const VersionNode& node)
{
    std::vector<unsigned char> out;
    append16(out, 0); // wLength, patched below
    append16(out, node.valueLength);
    append16(out, node.type);
    appendWide(out, node.key);
    pad(out, 4);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const auto& child : node.children) {
        pad(out, 4);
        const auto bytes = serialize(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // wLength has only 16 bits. A large valueLength option can reach this limit: 65535 bytes of
    // fixed information plus the key already exceed it.
    if (out.size() > 0xFFFF) {
        throw std::length_error("version block too large");
    }
    put16(out, 0, static_cast<std::uint16_t>(out.size()));
    return out;
}

VersionNode textNode(const std::string& key, const std::string& text)
{
    VersionNode node{widen(key), 1, {}, static_cast<std::uint16_t>(text.size() + 1), {}};
    appendWide(node.value, widen(text));
    return node;
}

std::string hex4(std::uint16_t value)
{
    char buffer[5];
    std::snprintf(buffer, sizeof buffer, "%04X", value);
    return buffer;
}

// The fixed information is the root's binary value; the children repeat the version as strings and
// list the translation. valueLength and rootKey affect only the root, so the fixed information can
// be moved or resized while the children stay well-formed.
std::vector<unsigned char> versionResource(const FileVersion& version, std::uint16_t language,
                                           std::optional<std::uint16_t> valueLength, const std::u16string& rootKey)
{
    std::vector<unsigned char> fixed; // VS_FIXEDFILEINFO
    append32(fixed, 0xFEEF04BD);      // dwSignature
    append32(fixed, 0x00010000);      // dwStrucVersion
    append32(fixed, version.ms());    // dwFileVersionMS
    append32(fixed, version.ls());    // dwFileVersionLS
    append32(fixed, version.ms());    // dwProductVersionMS
    append32(fixed, version.ls());    // dwProductVersionLS
    append32(fixed, 0x3F);            // dwFileFlagsMask: VS_FFI_FILEFLAGSMASK
    append32(fixed, 0);               // dwFileFlags
    append32(fixed, 0x00040004);      // dwFileOS: VOS_NT_WINDOWS32
    append32(fixed, 1);               // dwFileType: VFT_APP
    append32(fixed, 0);               // dwFileSubtype
    append32(fixed, 0);               // dwFileDateMS
    append32(fixed, 0);               // dwFileDateLS
    // Without an override this is 13 fields of 4 bytes, 52 in all. A smaller override cuts fields
    // off the end, and zero leaves no fixed information at all.
    const std::uint16_t length = valueLength.value_or(static_cast<std::uint16_t>(fixed.size()));
    fixed.resize(length, 0);

    const std::string dotted = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                               std::to_string(version.patch) + "." + std::to_string(version.build);
    VersionNode strings{u"StringFileInfo", 1, {}, 0, {}};
    // The key is language then code page in hex, so 0x0409 gives 040904B0. It has to name the same
    // pair as the Translation value below, since readers build the string path from that value.
    VersionNode table{widen(hex4(language) + hex4(kCodePageUnicode)), 1, {}, 0, {}};
    table.children.push_back(textNode("FileVersion", dotted));
    table.children.push_back(textNode("ProductVersion", dotted));
    strings.children.push_back(table);

    VersionNode translation{u"Translation", 0, {}, 4, {}};
    append16(translation.value, language);
    append16(translation.value, kCodePageUnicode);
    VersionNode vars{u"VarFileInfo", 1, {}, 0, {translation}};

    const VersionNode root{rootKey, 0, fixed, length, {strings, vars}};
    return serialize(root);
}

std::vector<unsigned char> filler(std::uint16_t type)
{
    if (type == kResourceTypeManifest) {
        const std::string manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                     "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>\n";
        return {manifest.begin(), manifest.end()};
    }
    std::vector<unsigned char> bytes(40, 0);
    bytes[0] = 40; // reads as the biSize of a BITMAPINFOHEADER, which is what an RT_ICON starts with
    return bytes;
}

struct LanguageData {
    std::uint16_t language = 0;
    std::vector<unsigned char> bytes;
};

struct ResourceType {
    std::optional<std::u16string> name; // named types sort before all id types
    // Ignored when name is set.
    std::uint16_t id = 0;
    std::vector<LanguageData> languages; // each type holds a single resource, id 1
};

// Offsets from the start of the section, filled in by resourceSection. They stay 0 when the tree
// has no version type.
struct ResourceLayout {
    std::size_t versionTypeEntry = 0;
    std::size_t versionNames = 0;
    std::size_t versionLanguages = 0;
    std::size_t versionDataEntry = 0;
    std::size_t versionBlock = 0;
    std::size_t versionBlockSize = 0;
};

// Sets only the two entry counts of a 16-byte directory header and leaves the 12 bytes before them
// zero. The space must already exist, because put16 does not grow the buffer.
void directoryHeader(std::vector<unsigned char>& out, std::size_t at, std::uint16_t named, std::uint16_t ids)
{
    put16(out, at + 12, named);
    put16(out, at + 14, ids);
}

// Lays out a resource section the way resource compilers do: all directories first, then the data entries, then
// name strings, then the data itself. Offsets inside the tree are relative to the section start, data entries hold
// RVAs.
std::vector<unsigned char> resourceSection(std::vector<ResourceType> types, std::uint16_t versionLanguage,
                                           ResourceLayout& layout)
{
    // Windows expects names before ids and both in ascending order. Sorting first also lets index
    // i mean the same type in all the arrays below.
    std::stable_sort(types.begin(), types.end(), [](const ResourceType& a, const ResourceType& b) {
        if (a.name.has_value() != b.name.has_value()) {
            return a.name.has_value();
        }
        return a.name ? *a.name < *b.name : a.id < b.id;
    });
    for (auto& type : types) {
        std::sort(type.languages.begin(), type.languages.end(),
                  [](const LanguageData& a, const LanguageData& b) { return a.language < b.language; });
    }

    // The first pass fixes the offset of each directory before anything is written, since parents
    // point forward to their children. A directory takes 16 bytes plus 8 per entry. One type with
    // one language gives directories at 0, 24 and 48, data entries at 72 and an end at 88.
    const std::size_t rootSize = 16 + 8 * types.size();
    std::size_t size = rootSize;
    std::vector<std::size_t> nameDirs;
    for (std::size_t i = 0; i < types.size(); ++i) {
        nameDirs.push_back(size);
        size += 16 + 8;
    }
    std::vector<std::size_t> languageDirs;
    std::size_t dataEntryCount = 0;
    for (const auto& type : types) {
        languageDirs.push_back(size);
        size += 16 + 8 * type.languages.size();
        dataEntryCount += type.languages.size();
    }
    const std::size_t dataEntries = size;
    size += 16 * dataEntryCount;

    // The fixed part is allocated at full size so that it can be patched in place, while names and
    // data are appended behind it. Positions are kept as offsets because appending may move the
    // buffer.
    std::vector<unsigned char> out(size, 0);
    std::vector<std::size_t> nameStrings(types.size(), 0);
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (types[i].name) {
            pad(out, 2);
            nameStrings[i] = out.size();
            // A directory name is a count of units followed by the units, without a NUL, so
            // appendWide does not fit here. ORVANE takes 2 + 12 = 14 bytes.
            append16(out, static_cast<std::uint16_t>(types[i].name->size()));
            for (const char16_t c : *types[i].name) {
                append16(out, static_cast<std::uint16_t>(c));
            }
        }
    }

    const auto named = static_cast<std::uint16_t>(
        std::count_if(types.begin(), types.end(), [](const ResourceType& t) { return t.name.has_value(); }));
    directoryHeader(out, 0, named, static_cast<std::uint16_t>(types.size() - named));
    std::size_t dataEntry = dataEntries;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const auto& type = types[i];
        const std::size_t rootEntry = 16 + 8 * i;
        // In the first field the high bit marks the rest as the offset of a name string; an id
        // leaves it clear. In the second field it marks a subdirectory rather than a data entry.
        put32(out, rootEntry, type.name ? (0x80000000u | static_cast<std::uint32_t>(nameStrings[i])) : type.id);
        put32(out, rootEntry + 4, 0x80000000u | static_cast<std::uint32_t>(nameDirs[i]));

        directoryHeader(out, nameDirs[i], 0, 1);
        put32(out, nameDirs[i] + 16, 1); // resource id 1 (VS_VERSION_INFO for RT_VERSION)
        put32(out, nameDirs[i] + 20, 0x80000000u | static_cast<std::uint32_t>(languageDirs[i]));

        directoryHeader(out, languageDirs[i], 0, static_cast<std::uint16_t>(type.languages.size()));
        const bool isVersion = !type.name && type.id == kResourceTypeVersion;
        if (isVersion) {
            layout.versionTypeEntry = rootEntry;
            layout.versionNames = nameDirs[i];
            layout.versionLanguages = languageDirs[i];
        }
        for (std::size_t j = 0; j < type.languages.size(); ++j) {
            const auto& data = type.languages[j];
            put32(out, languageDirs[i] + 16 + 8 * j, data.language);
            put32(out, languageDirs[i] + 20 + 8 * j, static_cast<std::uint32_t>(dataEntry));

            // Padding comes before the offset is taken, so the recorded position is where the data
            // really starts.
            pad(out, 8);
            const std::size_t at = out.size();
            out.insert(out.end(), data.bytes.begin(), data.bytes.end());
            put32(out, dataEntry, kResourceRva + static_cast<std::uint32_t>(at)); // OffsetToData
            put32(out, dataEntry + 4, static_cast<std::uint32_t>(data.bytes.size()));
            if (isVersion && data.language == versionLanguage) {
                layout.versionDataEntry = dataEntry;
                layout.versionBlock = at;
                layout.versionBlockSize = data.bytes.size();
            }
            // Advances once per language across all types, just as dataEntryCount was summed, so
            // the entries exactly fill the area reserved for them.
            dataEntry += 16;
        }
    }
    return out;
}

// The optional header checksum as IMAGEHLP's CheckSumMappedFile computes it: a folded sum of the file's 16-bit words
// plus the file length. Call it while the checksum field is still zero, so that field drops out of the sum.
std::uint32_t imageChecksum(const std::vector<unsigned char>& bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::uint32_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        sum += bytes[i] | (high << 8);
        // Folding the carry back at each step keeps the sum within 16 bits: 0xFFFF + 2 = 0x10001
        // becomes 2.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + static_cast<std::uint32_t>(bytes.size());
}

} // namespace

// Goes through at(), so an offset past the end throws std::out_of_range instead of growing the
// vector.
void put16(std::vector<unsigned char>& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<unsigned char>(value);
    bytes.at(offset + 1) = static_cast<unsigned char>(value >> 8);
}

void put32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value)
{
    put16(bytes, offset, static_cast<std::uint16_t>(value));
    put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a
// signed int. The bytes BD 04 EF FE read as 0xFEEF04BD.
std::uint32_t get32(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes.at(offset)) | (static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8) |
           (static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16) |
           (static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

// With no resources at all the section is just an empty 16-byte root directory and the image is
// 0x400 bytes long. Throws std::length_error when a version block is too large.
PeImage buildPeImage(const PeImageOptions& options)
{
    std::vector<ResourceType> types;
    if (options.withVersionResource) {
        ResourceType version{std::nullopt, kResourceTypeVersion, {}};
        version.languages.push_back({options.language, versionResource(options.version, options.language,
                                                                       options.valueLength, options.rootKey)});
        // These get the default length and key, so the valueLength and rootKey options touch only
        // the main language.
        for (const auto& other : options.otherLanguages) {
            version.languages.push_back(
                {other.language, versionResource(other.version, other.language, {}, u"VS_VERSION_INFO")});
        }
        types.push_back(std::move(version));
    }
    for (const std::uint16_t type : options.otherResourceTypes) {
        // A second RT_VERSION type would duplicate the id in the root and overwrite the layout
        // offsets. The check applies even when withVersionResource is off.
        if (type == kResourceTypeVersion) {
            throw std::invalid_argument("RT_VERSION is not an unrelated resource type");
        }
        types.push_back({std::nullopt, type, {{0x0409, filler(type)}}});
    }
    if (options.namedResourceType) {
        types.push_back({u"ORVANE", 0, {{0x0409, filler(0)}}});
    }
    ResourceLayout resources;
    const auto section = resourceSection(types, options.language, resources);
    const auto sectionSize = static_cast<std::uint32_t>(section.size());
    const std::uint32_t rawSize = alignUp(sectionSize, kFileAlignment);

    PeImage image;
    auto& out = image.bytes;
    out.assign(kHeadersSize + rawSize, 0);

    // DOS header: only e_magic and e_lfanew matter to Windows, the rest mirrors what linkers emit.
    out[0] = 'M';
    out[1] = 'Z';
    put16(out, 0x02, 0x90);   // e_cblp
    put16(out, 0x04, 3);      // e_cp
    put16(out, 0x08, 4);      // e_cparhdr
    put16(out, 0x0C, 0xFFFF); // e_maxalloc
    put16(out, 0x10, 0xB8);   // e_sp
    put16(out, 0x18, 0x40);   // e_lfarlc
    put32(out, 0x3C, static_cast<std::uint32_t>(kNtHeadersOffset));

    const std::size_t nt = kNtHeadersOffset;
    // Both sizes include 16 data directories of 8 bytes: 112 + 128 = 240 for PE32+ and 96 + 128 =
    // 224 for PE32. The section table is placed by this size, so the two must agree.
    const std::uint16_t optionalSize = options.pe32Plus ? 240 : 224;
    out[nt] = 'P';
    out[nt + 1] = 'E';
    const std::size_t file = nt + 4;
    put16(out, file + 0, options.pe32Plus ? 0x8664 : 0x014C); // Machine: AMD64 / I386
    put16(out, file + 2, 1);                                  // NumberOfSections
    put16(out, file + 16, optionalSize);                      // SizeOfOptionalHeader
    // IMAGE_FILE_EXECUTABLE_IMAGE, plus 32BIT_MACHINE or LARGE_ADDRESS_AWARE as 32- and 64-bit linkers set them.
    put16(out, file + 18, options.pe32Plus ? 0x0022 : 0x0102);

    const std::size_t opt = file + 20;
    put16(out, opt + 0, options.pe32Plus ? 0x20B : 0x10B);
    out[opt + 2] = 14;            // MajorLinkerVersion
    put32(out, opt + 8, rawSize); // SizeOfInitializedData
    // From offset 24 the formats differ: PE32+ has one 8-byte ImageBase there, PE32 has BaseOfData
    // and then a 4-byte ImageBase. They line up again at offset 32.
    if (options.pe32Plus) {
        put32(out, opt + 24, 0x40000000); // ImageBase, low half of 0x140000000
        put32(out, opt + 28, 0x00000001);
    } else {
        put32(out, opt + 24, kResourceRva); // BaseOfData
        put32(out, opt + 28, 0x00400000);   // ImageBase
    }
    put32(out, opt + 32, kSectionAlignment);
    put32(out, opt + 36, kFileAlignment);
    put16(out, opt + 40, 6);                                                      // MajorOperatingSystemVersion
    put16(out, opt + 48, 6);                                                      // MajorSubsystemVersion
    // SizeOfImage counts whole section alignment units: a section of 0x300 bytes gives 0x1000 +
    // 0x1000 = 0x2000.
    put32(out, opt + 56, kResourceRva + alignUp(sectionSize, kSectionAlignment)); // SizeOfImage
    put32(out, opt + 60, kHeadersSize);
    put16(out, opt + 68, 2);            // Subsystem: Windows GUI
    put16(out, opt + 70, 0x8100);       // DllCharacteristics: NX_COMPAT | TERMINAL_SERVER_AWARE
    const std::size_t sizes = opt + 72; // stack reserve/commit, heap reserve/commit
    // The four sizes are 8 bytes wide in PE32+. Only their low halves are written, the high halves
    // stay zero, and the offsets after them shift with the width.
    const std::size_t fieldSize = options.pe32Plus ? 8 : 4;
    put32(out, sizes + 0 * fieldSize, 0x100000);
    put32(out, sizes + 1 * fieldSize, 0x1000);
    put32(out, sizes + 2 * fieldSize, 0x100000);
    put32(out, sizes + 3 * fieldSize, 0x1000);
    const std::size_t rvaCount = sizes + 4 * fieldSize + 4; // after LoaderFlags
    put32(out, rvaCount, 16);
    const std::size_t directories = rvaCount + 4;
    put32(out, directories + 8 * 2, kResourceRva); // IMAGE_DIRECTORY_ENTRY_RESOURCE
    put32(out, directories + 8 * 2 + 4, sectionSize);

    const std::size_t sectionTable = opt + optionalSize;
    const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    std::copy(std::begin(name), std::end(name), out.begin() + static_cast<std::ptrdiff_t>(sectionTable));
    put32(out, sectionTable + 8, sectionSize);   // VirtualSize
    put32(out, sectionTable + 12, kResourceRva); // VirtualAddress
    put32(out, sectionTable + 16, rawSize);      // SizeOfRawData
    put32(out, sectionTable + 20, kHeadersSize); // PointerToRawData
    put32(out, sectionTable + 36, 0x40000040);   // INITIALIZED_DATA | MEM_READ

    std::copy(section.begin(), section.end(), out.begin() + kHeadersSize);
    // Must stay the last write to the bytes, as the sum covers headers and section. Patching the
    // image afterwards leaves this value stale.
    put32(out, opt + 64, imageChecksum(out));

    image.ntHeaders = nt;
    image.optionalHeader = opt;
    image.dataDirectories = directories;
    image.sectionTable = sectionTable;
    image.resourceRoot = kHeadersSize;
    // The section starts at 0x200 in the file, so that is added to each offset. With just the
    // default version resource the block is at 88 in the section, which is 0x258 in the file and
    // RVA 0x1058.
    if (options.withVersionResource) {
        image.versionTypeEntry = kHeadersSize + resources.versionTypeEntry;
        image.versionNames = kHeadersSize + resources.versionNames;
        image.versionLanguages = kHeadersSize + resources.versionLanguages;
        image.versionDataEntry = kHeadersSize + resources.versionDataEntry;
        image.versionBlock = kHeadersSize + resources.versionBlock;
        image.versionBlockSize = resources.versionBlockSize;
    }
    return image;
}

void writeImageFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state and makes the write do nothing, so this
    // check reports it too.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace orvane::pe
