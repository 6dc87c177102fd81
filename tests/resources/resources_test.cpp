// Reads the launcher's icon group, manifest and version resource back from this program's own module, the way
// Windows does.
#include "platform/pe_version.h"

#include "build_config.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlwapi.h>
#include <windows.h>
#include <xmllite.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// MAKELANGID puts the primary language in the low 10 bits and the sublanguage above them: 0x09 and
// 0x01 give 0x0409.
const WORD englishUnitedStates = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

std::wstring fromUtf8(std::string_view text)
{
    std::wstring wide(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                           static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return wide;
}

// The launcher's version as the four numbers Windows keeps, the missing ones 0: "2.5.2" gives 2, 5, 2, 0.
std::vector<std::uint16_t> launcherVersionNumbers()
{
    std::vector<std::uint16_t> numbers;
    std::string_view rest = orvane::build::launcherVersion;
    while (!rest.empty() && numbers.size() < 4) {
        const std::size_t dot = rest.find('.');
        numbers.push_back(static_cast<std::uint16_t>(std::stoul(std::string(rest.substr(0, dot)))));
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    }
    numbers.resize(4, 0);
    return numbers;
}

// A resource of this module in the launcher's language; empty when there is none.
std::string_view resource(LPCWSTR type, WORD id)
{
    // A null name means the running program itself and does not raise its reference count, so
    // there is no handle to free.
    const HMODULE self = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceExW(self, type, MAKEINTRESOURCEW(id), englishUnitedStates);
    if (found == nullptr)
        return {};
    const HGLOBAL loaded = LoadResource(self, found);
    if (loaded == nullptr)
        return {};
    // The data is part of the loaded module, so the returned view stays valid for as long as the
    // program runs and needs no release.
    const void* data = LockResource(loaded);
    return {static_cast<const char*>(data), SizeofResource(self, found)};
}

#pragma pack(push, 2)
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
// Takes 14 bytes with 2-byte packing. Natural alignment would pad it to 16, and every entry after
// the first would be read from the wrong offset.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD id;
};
#pragma pack(pop)

// Returns the entries of group 1, or an empty list if the resource is missing, its header is not
// an icon's (reserved 0, type 1) or it is shorter than its count demands. Seven entries need at
// least 6 + 7 * 14 = 104 bytes.
std::vector<GroupIconEntry> iconGroup()
{
    const std::string_view group = resource(RT_GROUP_ICON, 1);
    GroupIconHeader header{};
    if (group.size() < sizeof header)
        return {};
    // Copied out, since the view is plain bytes and promises no alignment.
    std::memcpy(&header, group.data(), sizeof header);
    if (header.reserved != 0 || header.type != 1 ||
        group.size() < sizeof header + header.count * sizeof(GroupIconEntry))
        return {};
    std::vector<GroupIconEntry> entries(header.count);
    std::memcpy(entries.data(), group.data() + sizeof header, header.count * sizeof(GroupIconEntry));
    return entries;
}

TEST(LauncherIconGroup, HasSevenSizesOf32Bits)
{
    const std::vector<GroupIconEntry> entries = iconGroup();
    // Has to stop the test on any other count, because sizes below holds just seven values.
    ASSERT_EQ(entries.size(), 7u);
    // One byte per dimension: 256 is stored as 0.
    const std::vector<int> sizes{0, 128, 64, 48, 32, 24, 16};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(entries[i].width, sizes[i]);
        EXPECT_EQ(entries[i].height, sizes[i]);
        EXPECT_EQ(entries[i].colourCount, 0);
        EXPECT_EQ(entries[i].planes, 1);
        EXPECT_EQ(entries[i].bitCount, 32);
        // The group repeats the length of each image it refers to. A missing image counts as 0
        // bytes here.
        EXPECT_EQ(entries[i].bytesInResource, resource(RT_ICON, entries[i].id).size());
    }
}

// PNG stores numbers with the most significant byte first: 00 00 01 00 gives 256. The caller must
// make sure that at + 3 lies inside bytes.
std::uint32_t bigEndian32(std::string_view bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) {
        // Goes through unsigned char because a plain char of 0x80 or more can be negative, and its
        // sign would fill the upper bytes.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

TEST(LauncherIconGroup, StoresTheLargestAsPngAndTheRestAsBitmapsWithAlpha)
{
    const std::vector<GroupIconEntry> entries = iconGroup();
    ASSERT_EQ(entries.size(), 7u);
    for (const GroupIconEntry& entry : entries) {
        const int size = entry.width == 0 ? 256 : entry.width;
        SCOPED_TRACE(size);
        const std::string_view image = resource(RT_ICON, entry.id);
        // Covers the 40-byte BITMAPINFOHEADER copied below as well as the PNG fields read up to
        // byte 25.
        ASSERT_GE(image.size(), 40u);
        if (size == 256) {
            ASSERT_GE(image.size(), 33u);
            EXPECT_EQ(image.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
            // After the 8-byte signature comes the first chunk: 4 bytes of length, the type at 12,
            // the width at 16, the height at 20, the bit depth at 24 and the colour type at 25.
            EXPECT_EQ(image.substr(12, 4), "IHDR");
            EXPECT_EQ(bigEndian32(image, 16), 256u);
            EXPECT_EQ(bigEndian32(image, 20), 256u);
            EXPECT_EQ(image[24], 8);
            EXPECT_EQ(image[25], 6) << "RGBA";
            continue;
        }
        BITMAPINFOHEADER header{};
        std::memcpy(&header, image.data(), sizeof header);
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, size);
        EXPECT_EQ(header.biHeight, 2 * size) << "colour rows and mask rows";
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, 32);
        EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
        // The mask has one bit per pixel and rows padded to 32 bits: for 48 pixels, (48 + 31) / 32
        // = 2 words, so 8 bytes a row.
        const std::size_t maskStride = ((size + 31) / 32) * 4;
        // Header, 4 bytes per pixel, then the mask: for 16 that is 40 + 1024 + 4 * 16 = 1128
        // bytes. The exact size also keeps the pixel loop below inside the image.
        ASSERT_EQ(image.size(), 40u + 4u * size * size + maskStride * size);

        // The emblem is opaque in the middle and the ground around it transparent.
        int transparent = 0;
        int opaque = 0;
        for (int pixel = 0; pixel < size * size; ++pixel) {
            // A pixel is stored as blue, green, red, alpha, so alpha is its fourth byte.
            // Half-transparent edge pixels count towards neither sum.
            const auto alpha = static_cast<unsigned char>(image[40 + pixel * 4 + 3]);
            transparent += alpha == 0 ? 1 : 0;
            opaque += alpha == 255 ? 1 : 0;
        }
        EXPECT_GT(transparent, 0);
        // For 16 this asks for more than 256 / 3 = 85 opaque pixels.
        EXPECT_GT(opaque, size * size / 3);
    }
}

TEST(LauncherIconGroup, LoadsAsAnIconOfEverySize)
{
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        // LoadImageW scales another image when none has the wanted size, so this shows that the
        // group loads, not which sizes it holds. Without LR_SHARED the icon belongs to the caller,
        // who must destroy it.
        const HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size;
        if (icon != nullptr)
            DestroyIcon(static_cast<HICON>(icon));
    }
}

// One start tag of the document. Nesting survives only as depth, 0 for the root. The text is what
// stands directly inside the element, without that of its children.
struct Element {
    std::wstring name;
    std::wstring namespaceUri;
    std::map<std::wstring, std::wstring> attributes;
    std::wstring text;
    int depth = 0;
};

// Parses XML with the system's own reader; an empty list when it is not well formed.
std::vector<Element> parseXml(std::string_view xml)
{
    using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
    const HMODULE library = LoadLibraryW(L"xmllite.dll");
    if (library == nullptr)
        return {};
    const auto create =
        reinterpret_cast<CreateReader>(reinterpret_cast<void*>(GetProcAddress(library, "CreateXmlReader")));
    // The stream holds its own copy of the bytes.
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(xml.data()), static_cast<UINT>(xml.size()));
    IXmlReader* reader = nullptr;
    std::vector<Element> elements;
    // The conditions stop at the first failure, so reader is used only after it was created, and
    // the loop runs only with input set.
    bool ok = create != nullptr && stream != nullptr &&
              SUCCEEDED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader), nullptr)) &&
              SUCCEEDED(reader->SetInput(stream));
    // Elements whose end tag is still to come, innermost last. They are kept as indices because
    // elements moves its contents when it grows.
    std::vector<std::size_t> open;
    XmlNodeType type{};
    HRESULT result = S_OK;
    // Read() gives S_OK for each node and S_FALSE at the end of the input; an error code ends the
    // loop as well.
    while (ok && (result = reader->Read(&type)) == S_OK) {
        const WCHAR* value = nullptr;
        if (type == XmlNodeType_Element) {
            Element element;
            UINT depth = 0;
            reader->GetDepth(&depth);
            element.depth = static_cast<int>(depth);
            reader->GetLocalName(&value, nullptr);
            element.name = value;
            reader->GetNamespaceUri(&value, nullptr);
            element.namespaceUri = value;
            // Asked while the reader still stands on the element; the loop below moves it on to
            // the attributes.
            const bool empty = reader->IsEmptyElement() != FALSE;
            for (HRESULT more = reader->MoveToFirstAttribute(); more == S_OK; more = reader->MoveToNextAttribute()) {
                const WCHAR* attribute = nullptr;
                reader->GetLocalName(&attribute, nullptr);
                reader->GetValue(&value, nullptr);
                element.attributes[attribute] = value;
            }
            elements.push_back(element);
            // An element such as <a/> brings no end node. If pushed, it would never be popped and
            // would collect the text that follows it.
            if (!empty)
                open.push_back(elements.size() - 1);
        } else if (type == XmlNodeType_Text && !open.empty()) {
            // Appended, because a child or a comment in the middle splits an element's text into
            // several nodes.
            reader->GetValue(&value, nullptr);
            elements[open.back()].text += value;
        } else if (type == XmlNodeType_EndElement && !open.empty()) {
            open.pop_back();
        }
    }
    // Anything but S_FALSE means the input was not read to its end, and the elements gathered so
    // far are then dropped.
    ok = ok && result == S_FALSE && open.empty();
    if (reader != nullptr)
        reader->Release();
    if (stream != nullptr)
        stream->Release();
    return ok ? elements : std::vector<Element>{};
}

// Returns the first match in document order, or null. The pointer leads into the caller's list and
// is good only while that list stays alive and unchanged. Depth separates elements that share a
// name, such as the two assemblyIdentity ones at 1 and 3.
const Element* find(const std::vector<Element>& elements, std::wstring_view name, int depth)
{
    for (const Element& element : elements) {
        if (element.name == name && element.depth == depth)
            return &element;
    }
    return nullptr;
}

TEST(LauncherManifest, DeclaresTheLauncherAndItsNeeds)
{
    const std::string_view manifest = resource(RT_MANIFEST, 1);
    ASSERT_FALSE(manifest.empty());
    constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"";
    EXPECT_EQ(manifest.substr(0, declaration.size()), declaration);
    const std::vector<Element> elements = parseXml(manifest);
    ASSERT_FALSE(elements.empty()) << "not well-formed XML";

    ASSERT_EQ(elements.front().name, L"assembly");
    EXPECT_EQ(elements.front().namespaceUri, L"urn:schemas-microsoft-com:asm.v1");
    EXPECT_EQ(elements.front().attributes.at(L"manifestVersion"), L"1.0");

    const Element* identity = find(elements, L"assemblyIdentity", 1);
    ASSERT_NE(identity, nullptr);
    const std::vector<std::uint16_t> numbers = launcherVersionNumbers();
    const std::wstring version = std::to_wstring(numbers[0]) + L"." + std::to_wstring(numbers[1]) + L"." +
                                 std::to_wstring(numbers[2]) + L"." + std::to_wstring(numbers[3]);
    EXPECT_EQ(identity->attributes, (std::map<std::wstring, std::wstring>{{L"name", L"Orvane.Launcher"},
                                                                          {L"version", version},
                                                                          {L"processorArchitecture", L"amd64"},
                                                                          {L"type", L"win32"}}));

    const Element* description = find(elements, L"description", 1);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text, L"Orvane Launcher");

    const Element* level = find(elements, L"requestedExecutionLevel", 4);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->attributes,
              (std::map<std::wstring, std::wstring>{{L"level", L"asInvoker"}, {L"uiAccess", L"false"}}));

    const Element* controls = find(elements, L"assemblyIdentity", 3);
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->attributes,
              (std::map<std::wstring, std::wstring>{{L"type", L"win32"},
                                                    {L"name", L"Microsoft.Windows.Common-Controls"},
                                                    {L"version", L"6.0.0.0"},
                                                    {L"processorArchitecture", L"*"},
                                                    {L"publicKeyToken", L"6595b64144ccf1df"},
                                                    {L"language", L"*"}}));

    const Element* dpiAware = find(elements, L"dpiAware", 3);
    ASSERT_NE(dpiAware, nullptr);
    EXPECT_EQ(dpiAware->namespaceUri, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings");
    EXPECT_EQ(dpiAware->text, L"true");
}

TEST(LauncherManifest, DeclaresEveryWindowsFromSevenOn)
{
    const std::vector<Element> elements = parseXml(resource(RT_MANIFEST, 1));
    ASSERT_FALSE(elements.empty()) << "not well-formed XML";
    const Element* compatibility = find(elements, L"compatibility", 1);
    ASSERT_NE(compatibility, nullptr);
    EXPECT_EQ(compatibility->namespaceUri, L"urn:schemas-microsoft-com:compatibility.v1");
    // Without its system's entry Windows runs a program as if on an older one, and tells it so.
    std::vector<std::wstring> supported;
    for (const Element& element : elements)
        if (element.name == L"supportedOS" && element.depth == 3 && element.namespaceUri == compatibility->namespaceUri)
            supported.push_back(element.attributes.at(L"Id"));
    EXPECT_EQ(supported, (std::vector<std::wstring>{
                             L"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // Windows 7
                             L"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // Windows 8
                             L"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // Windows 8.1
                             L"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // Windows 10 and 11
                         }));
}

std::wstring ownPath()
{
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// This program's version resource as Explorer's Properties read a file's: through the version library, from the
// file on disk.
std::vector<BYTE> ownVersionInfo()
{
    const std::wstring path = ownPath();
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    std::vector<BYTE> info(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data()))
        return {};
    return info;
}

TEST(LauncherVersionResource, NamesTheProgramItsPublisherAndTheLaunchersVersion)
{
    const std::vector<BYTE> info = ownVersionInfo();
    ASSERT_FALSE(info.empty());

    // Windows looks the texts up in the language and code page the translation table names first.
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_GE(length, 4u);
    WORD translation[2];
    std::memcpy(translation, value, sizeof translation);
    EXPECT_EQ(translation[0], englishUnitedStates);
    EXPECT_EQ(translation[1], 1200) << "UTF-16";

    const std::wstring version = fromUtf8(orvane::build::launcherVersion);
    const std::map<std::wstring, std::wstring> expected{
        {L"CompanyName", fromUtf8(ORVANE_TEST_COMPANY)},
        {L"FileDescription", L"Orvane Launcher"},
        {L"FileVersion", version},
        {L"InternalName", L"orvane-launcher"},
        {L"LegalCopyright", fromUtf8(ORVANE_TEST_COPYRIGHT)},
        {L"OriginalFilename", L"orvane-launcher.exe"},
        {L"ProductName", L"Orvane Launcher"},
        {L"ProductVersion", version},
    };
    for (const auto& [key, text] : expected) {
        SCOPED_TRACE(std::string(key.begin(), key.end()));
        const std::wstring query = L"\\StringFileInfo\\040904b0\\" + key;
        ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), &value, &length));
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), text);
    }
}

TEST(LauncherVersionResource, NumbersAreTheLaunchersVersion)
{
    const std::vector<BYTE> info = ownVersionInfo();
    ASSERT_FALSE(info.empty());
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed{};
    std::memcpy(&fixed, value, sizeof fixed);
    const std::vector<std::uint16_t> numbers = launcherVersionNumbers();
    const DWORD high = static_cast<DWORD>(numbers[0]) << 16 | numbers[1];
    const DWORD low = static_cast<DWORD>(numbers[2]) << 16 | numbers[3];
    EXPECT_EQ(fixed.dwSignature, 0xfeef04bdu);
    EXPECT_EQ(fixed.dwFileVersionMS, high);
    EXPECT_EQ(fixed.dwFileVersionLS, low);
    EXPECT_EQ(fixed.dwProductVersionMS, high);
    EXPECT_EQ(fixed.dwProductVersionLS, low);
    EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));

    // The launcher's own reader, which checks Wow.exe on every system, finds the same numbers in the file.
    std::ifstream file(std::filesystem::path(ownPath()), std::ios::binary);
    const std::vector<unsigned char> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const orvane::platform::PeVersion read = orvane::platform::readPeVersion(image.data(), image.size());
    ASSERT_EQ(read.status, orvane::platform::PeVersionStatus::ok);
    EXPECT_EQ(read.fileVersionMS, high);
    EXPECT_EQ(read.fileVersionLS, low);
}

} // namespace
