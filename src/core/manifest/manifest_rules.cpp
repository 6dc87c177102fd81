#include "core/manifest/manifest.h"

#include "core/names/portable_name.h"

#include "base/paths.h"
#include "base/text.h"

#include <algorithm>

#include <limits>
#include <vector>

// The manifest's pure rules. The realm configuration checks realm lists with them too.

namespace orvane {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Lower-cases for comparison with the allowlist. Its entries are ASCII, so only characters whose lower case is
// ASCII can ever matter: the ASCII capitals, U+0130 (capital I with dot, lower-cased to "i") and U+212A (Kelvin
// sign, lower-cased to "k"). Every other character keeps a non-ASCII form under full Unicode lower-casing and so
// cannot match; it is left as it is.
std::string lowerForAllowlist(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const DecodedRune d = decodeUtf8(s, i);
        if (d.valid && d.rune == 0x130)
            out += 'i';
        else if (d.valid && d.rune == 0x212A)
            out += 'k';
        else if (d.length == 1 && s[i] >= 'A' && s[i] <= 'Z')
            out += static_cast<char>(s[i] - 'A' + 'a');
        else
            out.append(s.substr(i, d.length));
        i += d.length;
    }
    return out;
}

std::string withSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool insideAllowlist(std::string_view lowered)
{
    if (lowered == asciiLower(managedArchivePath))
        return true;
    return std::any_of(std::begin(managedAddonFolders), std::end(managedAddonFolders), [lowered](std::string_view f) {
        const std::string folder = asciiLower(f) + "/";
        return lowered.size() > folder.size() && lowered.compare(0, folder.size(), folder) == 0;
    });
}

// strconv.ParseInt-style: an optional sign and decimal digits; out of range clamps to the nearest limit.
std::int64_t versionPart(std::string_view part)
{
    if (part.empty())
        return 0;
    bool negative = false;
    std::size_t i = 0;
    if (part[0] == '+' || part[0] == '-') {
        negative = part[0] == '-';
        i = 1;
    }
    if (i == part.size())
        return 0;
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < part.size(); ++i) {
        const char c = part[i];
        if (c < '0' || c > '9')
            return 0;
        if (overflow)
            continue;
        if (value > (limit + 1) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > limit + 1)
            overflow = true;
    }
    if (negative) {
        if (overflow || value > limit)
            return std::numeric_limits<std::int64_t>::min();
        return -static_cast<std::int64_t>(value);
    }
    if (overflow || value > limit)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value);
}

std::vector<std::string_view> splitDots(std::string_view s)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = s.find('.', start);
        parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

} // namespace

Error validateManagedPath(const std::string& path)
{
    const std::string cleaned = cleanWindowsPath(path);
    const bool drive = cleaned.size() >= 3 && isAsciiLetter(cleaned[0]) && cleaned[1] == ':' && cleaned[2] == '\\';
    const bool unc = cleaned.size() >= 2 && cleaned[0] == '\\' && cleaned[1] == '\\';
    if (cleaned == "." || drive || unc || cleaned.rfind("..\\", 0) == 0)
        return Error("unsafe managed path " + quote(path));

    const std::string slashed = withSlashes(cleaned);
    if (!insideAllowlist(lowerForAllowlist(slashed)))
        return Error("manifest path is outside the launcher allowlist: " + path);
    // Inside the allowlist a name may still not be the file it spells on Windows: "Orvane/..." is the addon folder
    // itself, "a.lua:x" a stream of a.lua, "CON" the console.
    if (const NameFault fault = portablePathFault(slashed); fault != NameFault::none)
        return Error("managed path " + quote(path) + " " + std::string(describeNameFault(fault)));
    return {};
}

std::string managedFileKey(const std::string& path)
{
    return foldCase(withSlashes(cleanWindowsPath(path)));
}

bool validRealmlist(std::string_view realmlist)
{
    const std::string_view trimmed = trimSpace(realmlist);
    if (trimmed.empty() || trimmed.size() >= 256)
        return false;
    for (std::size_t i = 0; i < trimmed.size();) {
        const DecodedRune d = decodeUtf8(trimmed, i);
        if (d.valid && (d.rune == U'"' || d.rune == U'\r' || d.rune == U'\n'))
            return false;
        // Any white space inside makes it more than one word.
        if (d.valid && trimSpace(trimmed.substr(i, d.length)).empty())
            return false;
        i += d.length;
    }
    return true;
}

int compareVersions(std::string_view a, std::string_view b)
{
    if (!a.empty() && a[0] == 'v')
        a.remove_prefix(1);
    if (!b.empty() && b[0] == 'v')
        b.remove_prefix(1);
    const std::vector<std::string_view> left = splitDots(a);
    const std::vector<std::string_view> right = splitDots(b);
    const std::size_t n = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t x = i < left.size() ? versionPart(left[i]) : 0;
        const std::int64_t y = i < right.size() ? versionPart(right[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace orvane
