/*
 * Builds PE images in memory, damages, truncates or relocates them, and checks which status and
 * version the parser returns. The parser is driven in three forms: on a byte range, on a file, and
 * on a ByteReader callback that lets a test count, refuse or synthesise reads. Across the cases,
 * missing means that no version resource could be reached, while noFixedInfo means that one was
 * found but its block does not hold the complete fixed information. Version numbers are compared
 * only after an ok status.
 */
#include "platform/pe_version.h"

#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#ifndef ORVANE_TEST_WINDOWS_EXE
#define ORVANE_TEST_WINDOWS_EXE ""
#endif

namespace orvane::platform {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// enum, not in the test namespace below. A value outside the enumerators falls through the switch
// and is printed as a number.
void PrintTo(PeVersionStatus status, std::ostream* os)
{
    switch (status) {
    case PeVersionStatus::ok:
        *os << "ok";
        return;
    case PeVersionStatus::missing:
        *os << "missing";
        return;
    case PeVersionStatus::noFixedInfo:
        *os << "noFixedInfo";
        return;
    }
    *os << "PeVersionStatus(" << static_cast<int>(status) << ")";
}

} // namespace orvane::platform

namespace orvane::test {
namespace {

using platform::ByteReader;
using platform::PeVersion;
using platform::PeVersionStatus;

// Copies into an allocation of exactly the image's size, so AddressSanitizer flags any read past its end.
PeVersion readBytes(const std::vector<unsigned char>& bytes)
{
    // For an empty vector this still yields a non-null pointer to an array of no elements, so the
    // parser gets a valid address together with size 0.
    const auto copy = std::make_unique<unsigned char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return platform::readPeVersion(copy.get(), bytes.size());
}

std::vector<unsigned char> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Images with a couple of unrelated resource types around RT_VERSION, a named type ahead of the id entries, and a
// StringFileInfo after the fixed information: the lookup has to walk past all of it.
PeImageOptions busyImage(bool pe32Plus)
{
    PeImageOptions options;
    options.pe32Plus = pe32Plus;
    // Packed into the two halves of the fixed information, 3.3.5.12340 becomes 0x00030003 for the
    // upper half and 0x00053034 for the lower one.
    options.version = {3, 3, 5, 12340};
    options.otherResourceTypes = {kResourceTypeIcon, kResourceTypeManifest};
    options.namedResourceType = true;
    return options;
}

const char* formatName(bool pe32Plus)
{
    return pe32Plus ? "PE32+" : "PE32";
}

TEST(PeVersionTest, ReadsFileVersionOfGeneratedImages)
{
    struct Case {
        bool pe32Plus;
        FileVersion version;
        std::vector<std::uint16_t> otherTypes;
        bool namedType;
    };
    // The extreme values show mixed-up halves and sign extension: 65535.0.0.65535 has to come out
    // as 0xFFFF0000 and 0x0000FFFF. The all-zero version shows that a version of 0 is still
    // reported as ok and not taken for an absent one.
    const Case cases[] = {
        {false, {3, 3, 5, 12340}, {}, false},
        {true, {3, 3, 5, 12340}, {}, false},
        {false, {2, 4, 3, 8606}, {kResourceTypeIcon}, false},
        {true, {9, 9, 9, 12340}, {kResourceTypeManifest}, false},
        {false, {65535, 0, 0, 65535}, {kResourceTypeIcon, kResourceTypeManifest}, true},
        {true, {0, 65535, 65535, 0}, {kResourceTypeIcon, kResourceTypeManifest}, true},
        {false, {0, 0, 0, 0}, {}, true},
    };
    for (const auto& c : cases) {
        PeImageOptions options;
        options.pe32Plus = c.pe32Plus;
        options.version = c.version;
        options.otherResourceTypes = c.otherTypes;
        options.namedResourceType = c.namedType;
        SCOPED_TRACE(testing::Message() << formatName(c.pe32Plus) << " " << c.version.major << "." << c.version.minor
                                        << "." << c.version.patch << "." << c.version.build << " with "
                                        << c.otherTypes.size() << " other types" << (c.namedType ? " and a name" : ""));
        const auto image = buildPeImage(options);

        const auto version = readBytes(image.bytes);
        EXPECT_EQ(version.status, PeVersionStatus::ok);
        EXPECT_EQ(version.fileVersionMS, c.version.ms());
        EXPECT_EQ(version.fileVersionLS, c.version.ls());

        // The same bytes go through the file path as well, so that both ways of reading have to
        // agree with the builder's numbers.
        const TempDir dir;
        const auto path = (dir / "generated.exe").string();
        writeImageFile(path, image.bytes);
        const auto fromFile = readPeVersionFile(path);
        EXPECT_EQ(fromFile.status, PeVersionStatus::ok);
        EXPECT_EQ(fromFile.fileVersionMS, c.version.ms());
        EXPECT_EQ(fromFile.fileVersionLS, c.version.ls());
    }
}

TEST(PeVersionTest, ReportsMissingWithoutVersionResource)
{
    for (const bool pe32Plus : {false, true}) {
        for (const bool withOtherTypes : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << formatName(pe32Plus) << (withOtherTypes ? " with" : " without") << " other resource types");
            PeImageOptions options;
            options.pe32Plus = pe32Plus;
            // The image itself stays well formed. The variant with other types makes the lookup
            // search a populated type directory and come back without a match.
            options.withVersionResource = false;
            if (withOtherTypes) {
                options.otherResourceTypes = {kResourceTypeIcon, kResourceTypeManifest};
                options.namedResourceType = true;
            }
            EXPECT_EQ(readBytes(buildPeImage(options).bytes).status, PeVersionStatus::missing);
        }
    }
}

TEST(PeVersionTest, ReportsMissingForFilesThatAreNotPeImages)
{
    // 64 bytes is exactly a DOS header. Its e_lfanew field at 0x3c stays 0 and so leads back to
    // the "MZ" at the start, which is not a PE signature.
    std::vector<unsigned char> dosOnly(64, 0);
    dosOnly[0] = 'M';
    dosOnly[1] = 'Z';
    std::vector<unsigned char> newExecutable = dosOnly; // a 16-bit "NE" header where "PE\0\0" should be
    // Points e_lfanew at byte 64, where the next line appends the "NE" signature. Growing the file
    // to 512 bytes leaves room for headers behind it, so the refusal comes from the signature and
    // not from the end of the file.
    put32(newExecutable, 0x3c, 64);
    newExecutable.insert(newExecutable.end(), {'N', 'E', 0, 0});
    newExecutable.resize(512, 0);

    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty file", {}},
        {"just MZ", bytesOf("MZ")},
        {"text file", bytesOf("[launcher]\nrealm = logon.example.org\n")},
        {"ELF header", {0x7F, 'E', 'L', 'F', 2, 1, 1, 0}},
        {"DOS header only, e_lfanew 0", dosOnly},
        {"NE executable", newExecutable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readBytes(c.bytes).status, PeVersionStatus::missing);
    }
}

TEST(PeVersionTest, ReportsMissingForFileThatCannotBeOpened)
{
    const TempDir dir;
    // An unopenable file gives the same status as a file without a version, so a caller cannot
    // tell the two apart by status.
    EXPECT_EQ(readPeVersionFile((dir / "absent.exe").string()).status, PeVersionStatus::missing);
}

TEST(PeVersionTest, RequiresAllFiftyTwoBytesOfFixedInfo)
{
    // VS_FIXEDFILEINFO consists of thirteen 32-bit fields, 13 * 4 = 52 bytes. The cases 51 and 52
    // sit on either side of that limit, and 60 shows that a longer value is accepted.
    const struct {
        std::uint16_t valueLength;
        PeVersionStatus expected;
    } cases[] = {
        {0, PeVersionStatus::noFixedInfo},
        {16, PeVersionStatus::noFixedInfo}, // would cover the file version, but is
                                            // not a VS_FIXEDFILEINFO
        {51, PeVersionStatus::noFixedInfo},
        {52, PeVersionStatus::ok},
        {60, PeVersionStatus::ok},
    };
    for (const bool pe32Plus : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << formatName(pe32Plus) << " wValueLength " << c.valueLength);
            PeImageOptions options;
            options.pe32Plus = pe32Plus;
            options.version = {2, 4, 3, 8606};
            options.valueLength = c.valueLength;
            const auto version = readBytes(buildPeImage(options).bytes);
            EXPECT_EQ(version.status, c.expected);
            if (c.expected == PeVersionStatus::ok) {
                EXPECT_EQ(version.fileVersionMS, options.version.ms());
                EXPECT_EQ(version.fileVersionLS, options.version.ls());
            }
        }
    }
}

TEST(PeVersionTest, PicksLanguageLikeGetFileVersionInfo)
{
    // The build number carries the language id in decimal, so the result tells which entry was
    // chosen: 1033 is 0x0409, 1031 is 0x0407. The upper half is 1.0 for all of them, which is why
    // the check below compares the lower half alone.
    const FileVersion neutral{1, 0, 0, 0};
    const FileVersion englishUs{1, 0, 0, 1033};
    const FileVersion english{1, 0, 0, 9};
    const FileVersion british{1, 0, 0, 2057};
    const FileVersion german{1, 0, 0, 1031};
    const FileVersion japanese{1, 0, 0, 1041};
    // The expected order of preference is neutral (0x0000), US English (0x0409), plain English
    // (0x0009), then the lowest id. In the case listing 0x0411 before 0x0407 the German entry
    // wins, so the order in this table doesn't decide.
    const struct {
        const char* name;
        std::vector<VersionLanguage> languages; // the first is the builder's primary language
        FileVersion expected;
    } cases[] = {
        {"neutral beats a lower id", {{0x0407, german}, {0x0000, neutral}}, neutral},
        {"neutral beats en-US", {{0x0409, englishUs}, {0x0000, neutral}}, neutral},
        {"en-US beats others", {{0x0407, german}, {0x0409, englishUs}, {0x0411, japanese}}, englishUs},
        {"en-US beats English", {{0x0009, english}, {0x0409, englishUs}}, englishUs},
        {"English beats the first entry", {{0x0007, german}, {0x0009, english}}, english},
        {"otherwise the lowest id", {{0x0411, japanese}, {0x0407, german}}, german},
        {"en-GB gets no preference", {{0x0809, british}, {0x0407, german}}, german},
        {"a single foreign language", {{0x0411, japanese}}, japanese},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PeImageOptions options;
        // The builder takes one primary language and a separate list of others, so the first
        // element is split off. Each case therefore needs at least one language.
        options.language = c.languages.front().language;
        options.version = c.languages.front().version;
        options.otherLanguages.assign(c.languages.begin() + 1, c.languages.end());
        const auto version = readBytes(buildPeImage(options).bytes);
        ASSERT_EQ(version.status, PeVersionStatus::ok);
        EXPECT_EQ(version.fileVersionLS, c.expected.ls());
    }
}

// Each case damages one structure of an otherwise valid image; the expectation is what the Windows version library
// makes of it, or - where Windows would read beyond the data it has (and fault or return garbage) - a refusal.
TEST(PeVersionTest, HandlesDamagedStructures)
{
    using Patch = std::function<void(PeImage&)>;
    // A resource directory entry is 8 bytes: a name or id, then at +4 an offset. The top bit of
    // that offset decides whether it leads to a subdirectory or to a data entry, and several cases
    // below flip just that bit.
    const auto setEntryOffset = [](PeImage& image, std::size_t entry, std::uint32_t offset) {
        put32(image.bytes, entry + 4, offset);
    };
    // The numeric offsets follow the PE layout. Data directories are 8 bytes each, so the resource
    // one, index 2, has its address at +16 and its size at +20, and the directory count lies 4
    // bytes before the array. In a section header +8 is VirtualSize, +16 SizeOfRawData and +20
    // PointerToRawData. A resource directory has a 16-byte header with the named and id counts at
    // +12 and +14, so its first entry is at +16.
    const struct {
        const char* name;
        Patch patch;
        PeVersionStatus expected;
    } cases[] = {
        {"e_lfanew past the end", [](PeImage& i) { put32(i.bytes, 0x3c, static_cast<std::uint32_t>(i.bytes.size())); },
         PeVersionStatus::missing},
        {"negative e_lfanew", [](PeImage& i) { put32(i.bytes, 0x3c, 0x80000000u); }, PeVersionStatus::missing},
        {"e_lfanew of -1", [](PeImage& i) { put32(i.bytes, 0x3c, 0xFFFFFFFFu); }, PeVersionStatus::missing},
        {"signature other than PE\\0\\0", [](PeImage& i) { i.bytes[i.ntHeaders + 2] = 1; }, PeVersionStatus::missing},
        {"ROM optional header", [](PeImage& i) { put16(i.bytes, i.optionalHeader, 0x107); }, PeVersionStatus::missing},
        {"only two data directories", [](PeImage& i) { put32(i.bytes, i.dataDirectories - 4, 2); },
         PeVersionStatus::missing},
        {"resource directory address 0", [](PeImage& i) { put32(i.bytes, i.dataDirectories + 16, 0); },
         PeVersionStatus::missing},
        {"resource directory smaller than its header", [](PeImage& i) { put32(i.bytes, i.dataDirectories + 20, 15); },
         PeVersionStatus::missing},
        {"resource directory just as large as its header",
         [](PeImage& i) { put32(i.bytes, i.dataDirectories + 20, 16); }, PeVersionStatus::ok},
        {"resource directory addressed inside the headers",
         [](PeImage& i) {
             // Point the directory at the file offset of .rsrc and extend SizeOfHeaders over it: the loader then
             // takes the address as a file offset, while the data entries still go through the section table.
             put32(i.bytes, i.dataDirectories + 16, static_cast<std::uint32_t>(i.resourceRoot));
             // SizeOfHeaders lies at offset 60 of the optional header in PE32 and PE32+ alike, so
             // one patch serves both formats.
             put32(i.bytes, i.optionalHeader + 60, static_cast<std::uint32_t>(i.bytes.size()));
         },
         PeVersionStatus::ok},
        {"no sections", [](PeImage& i) { put16(i.bytes, i.ntHeaders + 6, 0); }, PeVersionStatus::missing},
        {"section table running past the end", [](PeImage& i) { put16(i.bytes, i.ntHeaders + 6, 0xFFFF); },
         PeVersionStatus::missing}, // even though the first section is the one that matters
        {"section without raw data", [](PeImage& i) { put32(i.bytes, i.sectionTable + 16, 0); },
         PeVersionStatus::missing},
        {"section raw data past the end", [](PeImage& i) { put32(i.bytes, i.sectionTable + 20, 0xFFFFF000u); },
         PeVersionStatus::missing},
        {"section VirtualSize 0", [](PeImage& i) { put32(i.bytes, i.sectionTable + 8, 0); }, PeVersionStatus::ok},
        {"RT_VERSION entry is data", [&](PeImage& i) { setEntryOffset(i, i.versionTypeEntry, 0x18); },
         PeVersionStatus::missing},
        {"VS_VERSION_INFO entry is data",
         [&](PeImage& i) { setEntryOffset(i, i.versionNames + 16, get32(i.bytes, i.versionNames + 20) & 0x7FFFFFFF); },
         PeVersionStatus::missing},
        {"language entry is a directory",
         [&](PeImage& i) {
             // The tree has three levels: type, name, language. Setting the top bit makes the
             // third level claim a fourth, which must be refused and not followed.
             setEntryOffset(i, i.versionLanguages + 16, get32(i.bytes, i.versionLanguages + 20) | 0x80000000u);
         },
         PeVersionStatus::missing},
        {"VS_VERSION_INFO pointing back at the root",
         [&](PeImage& i) { setEntryOffset(i, i.versionNames + 16, 0x80000000u); }, PeVersionStatus::missing},
        {"type ids out of order",
         [](PeImage& i) {
             // Swap RT_VERSION with the RT_MANIFEST entry after it: the loader's binary search no longer finds it.
             for (std::size_t k = 0; k < 8; ++k) {
                 // Swaps whole 8-byte entries, id and offset together, so each entry stays valid
                 // by itself and only the ascending order breaks: 24 now precedes 16.
                 std::swap(i.bytes[i.versionTypeEntry + k], i.bytes[i.versionTypeEntry + 8 + k]);
             }
         },
         PeVersionStatus::missing},
        {"65535 named and id languages",
         [](PeImage& i) {
             // Both counts together announce 131070 entries, about 1 MB of table. A sum kept in 16
             // bits would wrap to 65534.
             put16(i.bytes, i.versionLanguages + 12, 0xFFFF);
             put16(i.bytes, i.versionLanguages + 14, 0xFFFF);
         },
         PeVersionStatus::missing},
        {"version data outside every section", [](PeImage& i) { put32(i.bytes, i.versionDataEntry, 0x5000); },
         PeVersionStatus::missing},
        {"version data size past the end", [](PeImage& i) { put32(i.bytes, i.versionDataEntry + 4, 0xFFFFFFFFu); },
         PeVersionStatus::missing},
        {"empty version data", [](PeImage& i) { put32(i.bytes, i.versionDataEntry + 4, 0); },
         PeVersionStatus::noFixedInfo},
        {"version data shorter than a block header", [](PeImage& i) { put32(i.bytes, i.versionDataEntry + 4, 5); },
         PeVersionStatus::noFixedInfo},
        {"version data ending inside the fixed info", [](PeImage& i) { put32(i.bytes, i.versionDataEntry + 4, 91); },
         PeVersionStatus::noFixedInfo},
        {"wLength beyond the version data",
         [](PeImage& i) { put16(i.bytes, i.versionBlock, static_cast<std::uint16_t>(i.versionBlockSize + 4)); },
         PeVersionStatus::noFixedInfo},
        {"wValueLength beyond wLength",
         [](PeImage& i) { put16(i.bytes, i.versionBlock + 2, static_cast<std::uint16_t>(i.versionBlockSize)); },
         PeVersionStatus::noFixedInfo},
        // The key "VS_VERSION_INFO" ends at byte 38, the fixed info spans bytes 40 to 92.
        {"wLength ending inside the key", [](PeImage& i) { put16(i.bytes, i.versionBlock, 30); },
         PeVersionStatus::noFixedInfo},
        {"wLength ending inside the fixed info", [](PeImage& i) { put16(i.bytes, i.versionBlock, 91); },
         PeVersionStatus::noFixedInfo},
        {"wLength ending with the fixed info", [](PeImage& i) { put16(i.bytes, i.versionBlock, 92); },
         PeVersionStatus::ok},
        {"wLength 0", [](PeImage& i) { put16(i.bytes, i.versionBlock, 0); }, PeVersionStatus::noFixedInfo},
    };
    for (const bool pe32Plus : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << formatName(pe32Plus) << ": " << c.name);
            PeImageOptions options;
            options.pe32Plus = pe32Plus;
            options.version = {3, 3, 5, 12340};
            // The case with ids out of order swaps the version type with the entry after it, so
            // the image needs this second type.
            options.otherResourceTypes = {kResourceTypeManifest};
            // Built anew for each case because the patch changes the image in place; otherwise the
            // damage of one case would carry over into the next.
            auto image = buildPeImage(options);
            c.patch(image);
            const auto version = readBytes(image.bytes);
            EXPECT_EQ(version.status, c.expected);
            // Damage that has to be tolerated must not alter the numbers either, so an ok status
            // alone does not pass.
            if (c.expected == PeVersionStatus::ok) {
                EXPECT_EQ(version.fileVersionMS, options.version.ms());
                EXPECT_EQ(version.fileVersionLS, options.version.ls());
            }
        }
    }
}

TEST(PeVersionTest, FindsFixedInfoAfterKeysOfAnyLength)
{
    // The fixed information starts at the first 4-byte boundary after the key's terminator, counted from the block
    // start: 6 header bytes plus an odd number of characters needs no padding, an even number needs two bytes.
    const std::u16string keys[] = {u"", u"A", u"AB", u"VS_VERSION_INFO", u"VS_VERSION_INFO_"};
    // With "A" the terminator ends at 6 + 2 + 2 = 10 and the fixed information starts at 12; with
    // "AB" it ends at 12 and the information starts right there. The 15 characters of
    // VS_VERSION_INFO end at 38 and lead to 40. The key's text makes no difference to the lookup,
    // as all of these are accepted.
    for (const auto& key : keys) {
        SCOPED_TRACE(testing::Message() << "key of " << key.size() << " characters");
        PeImageOptions options;
        options.version = {3, 3, 5, 12340};
        options.rootKey = key;
        const auto version = readBytes(buildPeImage(options).bytes);
        EXPECT_EQ(version.status, PeVersionStatus::ok);
        EXPECT_EQ(version.fileVersionMS, options.version.ms());
        EXPECT_EQ(version.fileVersionLS, options.version.ls());
    }
}

TEST(PeVersionTest, TruncatedImagesNeverYieldAVersionFromMissingBytes)
{
    for (const bool pe32Plus : {false, true}) {
        SCOPED_TRACE(formatName(pe32Plus));
        const auto image = buildPeImage(busyImage(pe32Plus));
        // Everything the lookup needs precedes the end of the version data, and Windows copies the whole resource.
        const std::size_t needed = image.versionBlock + image.versionBlockSize;
        ASSERT_LT(needed, image.bytes.size()); // the manifest's data follows, so there are longer prefixes too
        // Runs from the empty prefix up to and including the whole image, so the exact boundary at
        // needed is tested from both sides.
        for (std::size_t length = 0; length <= image.bytes.size(); ++length) {
            const std::vector<unsigned char> prefix(image.bytes.begin(),
                                                    image.bytes.begin() + static_cast<std::ptrdiff_t>(length));
            const auto version = readBytes(prefix);
            if (length >= needed) {
                ASSERT_EQ(version.status, PeVersionStatus::ok) << "prefix of " << length << " bytes";
                ASSERT_EQ(version.fileVersionLS, busyImage(pe32Plus).version.ls());
            } else {
                // This also covers prefixes that hold the whole fixed information but cut off the
                // strings after it. The status is missing and not noFixedInfo, because the
                // resource as a whole is not there. ASSERT stops at the first wrong length instead
                // of reporting each later one too.
                ASSERT_EQ(version.status, PeVersionStatus::missing) << "prefix of " << length << " bytes";
            }
        }
    }
}

// A reader that records every request and fails the test if the parser ever asks for bytes outside the source: the
// parser must do its own range checks rather than lean on the reader's.
struct CheckingReader {
    // Held by reference, so the vector has to outlive this object.
    const std::vector<unsigned char>& bytes;
    std::size_t calls = 0;
    std::uint64_t bytesRead = 0;
    std::size_t outOfRange = 0;

    // The returned function captures this. The object must stay alive and in place while the
    // parser uses the reader, and its counters can be examined afterwards.
    ByteReader reader()
    {
        return [this](std::uint64_t offset, void* out, std::size_t n) {
            ++calls;
            // Written as a subtraction because offset + n could wrap around for an offset near the
            // 64-bit maximum. Testing n first keeps the subtraction from going below zero. With
            // 100 bytes and n = 8, the largest accepted offset is 92.
            if (n > bytes.size() || offset > bytes.size() - n) {
                ++outOfRange;
                return false;
            }
            bytesRead += n;
            std::memcpy(out, bytes.data() + offset, n);
            return true;
        };
    }
};

TEST(PeVersionTest, SurvivesCorruptionAnywhere)
{
    // The values sit at the edges of signed and unsigned fields. The word 0x0000FFFF fills one
    // 16-bit half and clears the other, which suits neighbouring 16-bit counts and lengths.
    const std::uint8_t bytePatterns[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    const std::uint32_t wordPatterns[] = {0x00000000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x0000FFFFu};
    for (const bool pe32Plus : {false, true}) {
        SCOPED_TRACE(formatName(pe32Plus));
        const auto original = buildPeImage(busyImage(pe32Plus)).bytes;
        // Summed over all variants of one format and checked once at the end, so a faulty range
        // check gives one failure and not thousands.
        std::size_t outOfRange = 0;
        const auto check = [&](const std::vector<unsigned char>& bytes) {
            CheckingReader source{bytes};
            const auto version = platform::readPeVersion(source.reader(), bytes.size());
            outOfRange += source.outOfRange;
            // Corruption may leave the version intact, hide it or damage it, so any of the three
            // statuses is acceptable. What counts is that the parser returns, with a defined
            // status.
            EXPECT_TRUE(version.status == PeVersionStatus::ok || version.status == PeVersionStatus::missing ||
                        version.status == PeVersionStatus::noFixedInfo);
            readBytes(bytes); // the in-memory path, for the sanitizers
        };
        for (std::size_t offset = 0; offset < original.size(); ++offset) {
            auto bytes = original;
            for (const auto pattern : bytePatterns) {
                bytes[offset] = pattern;
                check(bytes);
            }
            // A fixed pattern may equal the byte already there and change nothing. XOR with a
            // nonzero value is certain to alter it.
            bytes[offset] = static_cast<unsigned char>(original[offset] ^ 0x55);
            check(bytes);
            // The last word starts 4 bytes before the end; beyond that put32 would write past the
            // vector.
            if (offset + 4 <= original.size()) {
                bytes = original;
                for (const auto pattern : wordPatterns) {
                    put32(bytes, offset, pattern);
                    check(bytes);
                }
            }
        }
        EXPECT_EQ(outOfRange, 0u) << "requests outside the source";
    }
}

TEST(PeVersionTest, AnyFailedReadMeansMissing)
{
    for (const bool pe32Plus : {false, true}) {
        SCOPED_TRACE(formatName(pe32Plus));
        PeImageOptions options = busyImage(pe32Plus);
        // Two languages without a preferred one: a failed read while searching must not fall through to the next.
        options.language = 0x0407;
        options.otherLanguages = {{0x0411, {1, 2, 3, 4}}};
        const auto image = buildPeImage(options);
        // The first run counts the reads of a successful lookup. The loop then repeats the lookup
        // once per read and makes exactly that one fail, which works because the parser issues the
        // same requests up to the failing one.
        CheckingReader counting{image.bytes};
        ASSERT_EQ(platform::readPeVersion(counting.reader(), image.bytes.size()).status, PeVersionStatus::ok);

        for (std::size_t failing = 0; failing < counting.calls; ++failing) {
            // Starts at zero for each lookup, so that failing is an index into that run's reads.
            std::size_t call = 0;
            const ByteReader flaky = [&](std::uint64_t offset, void* out, std::size_t n) {
                // The increment comes first in the condition, so each request is counted,
                // including those refused for their range.
                if (call++ == failing || n > image.bytes.size() || offset > image.bytes.size() - n) {
                    return false;
                }
                std::memcpy(out, image.bytes.data() + offset, n);
                return true;
            };
            EXPECT_EQ(platform::readPeVersion(flaky, image.bytes.size()).status, PeVersionStatus::missing)
                << "read " << failing << " failed";
        }
    }
}

// A source far larger than a test could allocate: zeros except for a few pieces of real bytes.
struct SparseSource {
    std::uint64_t size = 0;
    std::vector<std::pair<std::uint64_t, std::vector<unsigned char>>> pieces; // offset, bytes
    // Bytes asked for in total, counted before the range check, so refused and repeated requests
    // add to it too.
    std::uint64_t requested = 0;

    ByteReader reader()
    {
        return [this](std::uint64_t offset, void* out, std::size_t n) {
            requested += n;
            if (n > size || offset > size - n) {
                return false;
            }
            auto* to = static_cast<unsigned char*>(out);
            // Cleared first, so that whatever no piece covers reads as zero.
            std::fill(to, to + n, 0);
            for (const auto& [start, bytes] : pieces) {
                for (std::size_t k = 0; k < n; ++k) {
                    // The first comparison guards the unsigned subtraction after it. For a piece
                    // of 4 bytes at 100, a read of 8 bytes at 98 fills to[2] to to[5]. Where
                    // pieces overlap, the later one in the list wins.
                    if (offset + k >= start && offset + k - start < bytes.size()) {
                        to[k] = bytes[offset + k - start];
                    }
                }
            }
            return true;
        };
    }
};

TEST(PeVersionTest, ReadsOnlyTheStructuresItNeeds)
{
    // The image followed by 4 GiB of zeros: a reader that slurps or scans the file would show up here.
    const auto image = buildPeImage(busyImage(true));
    // The size lies above what 32 bits can hold, so this also shows that the size is carried
    // through in 64 bits.
    SparseSource source{image.bytes.size() + (std::uint64_t{1} << 32), {{0, image.bytes}}};
    const auto version = platform::readPeVersion(source.reader(), source.size);
    EXPECT_EQ(version.status, PeVersionStatus::ok);
    // The limit covers the whole lookup, with headers, resource directories and version block
    // together.
    EXPECT_LT(source.requested, 1024u);
}

TEST(PeVersionTest, TreatsELfanewAsSigned)
{
    // e_lfanew is a LONG: 0x80000000 points 2 GiB before the file, not 2 GiB into it. Place a valid image's headers
    // where each reading of the field leads; only the positive one may find them.
    const struct {
        std::uint32_t lfanew;
        PeVersionStatus expected;
    } cases[] = {
        {0x7FFFFF00u, PeVersionStatus::ok},
        {0x80000000u, PeVersionStatus::missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "e_lfanew 0x" << std::hex << c.lfanew);
        auto image = buildPeImage(busyImage(false));
        // Chosen so that base + ntHeaders equals lfanew: the PE signature then sits exactly where
        // the field points when read as unsigned. For 0x80000000 a parser treating it that way
        // would find a valid image and return ok.
        const std::uint64_t base = c.lfanew - image.ntHeaders; // where the image's bytes go in the source
        // PointerToRawData is a file offset and has to move with the image. Addresses relative to
        // the image base stay as they are. The base is below 2 GiB in both cases, so the cast
        // loses nothing.
        put32(image.bytes, image.sectionTable + 20,
              get32(image.bytes, image.sectionTable + 20) + static_cast<std::uint32_t>(base)); // PointerToRawData
        // The source starts with just this 64-byte DOS header, carrying the adjusted e_lfanew. The
        // rest of the image appears once, at base.
        std::vector<unsigned char> dos(image.bytes.begin(), image.bytes.begin() + 64);
        put32(dos, 0x3c, c.lfanew);
        SparseSource source{base + image.bytes.size(), {{0, dos}, {base, image.bytes}}};
        EXPECT_EQ(platform::readPeVersion(source.reader(), source.size).status, c.expected);
    }
}

// The "FileVersion" string of the executable's StringFileInfo, found by a naive scan; an independent witness of the
// numbers the fixed information should hold.
std::string fileVersionString(const std::vector<unsigned char>& bytes)
{
    // Resource strings are UTF-16LE, so each ASCII character is followed by a zero byte. The
    // terminator is part of the pattern, which keeps a longer name beginning with "FileVersion"
    // from matching.
    std::vector<unsigned char> key;
    for (const char c : std::string("FileVersion")) {
        key.insert(key.end(), {static_cast<unsigned char>(c), 0});
    }
    key.insert(key.end(), {0, 0});
    auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
    if (at == bytes.end()) {
        return {};
    }
    // The value follows the key's terminator after optional padding to a 4-byte boundary. Stepping
    // two bytes at a time keeps the scan on whole UTF-16 units.
    std::size_t i = static_cast<std::size_t>(at - bytes.begin()) + key.size();
    while (i + 1 < bytes.size() && bytes[i] == 0 && bytes[i + 1] == 0) { // alignment padding
        i += 2;
    }
    std::string text;
    for (; i + 1 < bytes.size() && (bytes[i] != 0 || bytes[i + 1] != 0); i += 2) {
        // A unit with a nonzero high byte becomes '?', which cannot pass for a digit or a dot in
        // the comparison later.
        text.push_back(bytes[i + 1] == 0 ? static_cast<char>(bytes[i]) : '?');
    }
    return text;
}

TEST(PeVersionTest, ReadsShippedWindowsExecutable)
{
    const std::string path = ORVANE_TEST_WINDOWS_EXE;
    // The executable is an optional input, so its absence skips the test instead of failing it.
    if (path.empty() || !std::filesystem::is_regular_file(path)) {
        GTEST_SKIP() << "no Windows executable to read (" << (path.empty() ? "none configured" : path) << ")";
    }
    const auto version = readPeVersionFile(path);
    ASSERT_EQ(version.status, PeVersionStatus::ok) << path << " should carry a version resource";
    EXPECT_NE(version.fileVersionMS >> 16, 0u) << "major version";

    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Reading the same file from memory must agree with the file path, and runs a real image
    // through the exactly sized allocation.
    const auto inMemory = readBytes(bytes);
    EXPECT_EQ(inMemory.status, PeVersionStatus::ok);
    EXPECT_EQ(inMemory.fileVersionMS, version.fileVersionMS);
    EXPECT_EQ(inMemory.fileVersionLS, version.fileVersionLS);
    unsigned major = 0, minor = 0, patch = 0, build = 0;
    const auto text = fileVersionString(bytes);
    // The text is free-form, so it is compared only when it starts with four dotted numbers.
    // "6.1.7601.17514 (build)" qualifies, while "3, 3, 5, 12340" stops after the first number and
    // is passed over.
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &major, &minor, &patch, &build) == 4) {
        SCOPED_TRACE("FileVersion string \"" + text + "\"");
        EXPECT_EQ(version.fileVersionMS, (major << 16) | minor);
        EXPECT_EQ(version.fileVersionLS, (patch << 16) | build);
    }
}

} // namespace
} // namespace orvane::test
