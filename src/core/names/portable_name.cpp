/*
 * Judges whether a name would open the file it spells on Windows, and folds letter case so that
 * names can be compared. portablePathFault splits a path and hands each element to
 * portableNameFault, which tries the character, ending, device and short-name rules in turn and
 * reports the first that fails. foldCase is independent of those checks: it decodes each code
 * point, maps it through a table of runs and encodes it again. That lookup is a binary search, so
 * the table's order is verified at compile time.
 */
#include "core/names/portable_name.h"

#include "core/names/case_folding_table.h"

#include "base/text.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace orvane {

namespace {

// foldRune relies on all of this: sorted runs for its binary search, no shared code points so that
// one run at most can apply, and a stride of 1 or 2, since it divides by the stride and 0 would be
// undefined.
constexpr bool runsAreSortedAndApart()
{
    for (std::size_t i = 0; i < std::size(caseFolding::runs); ++i) {
        const caseFolding::Run& r = caseFolding::runs[i];
        if (r.first > r.last || (r.stride != 1 && r.stride != 2))
            return false;
        if (i > 0 && caseFolding::runs[i - 1].last >= r.first)
            return false;
    }
    return true;
}
static_assert(runsAreSortedAndApart(), "the case-folding table must be sorted by its first code points");

// "CON .txt" is cut at its first dot to "CON ", loses the space and matches "con". COM and LPT
// need exactly one digit from 1 to 9 after them, so "com1.log" is a device while "com0" and
// "com10" are ordinary names.
bool isDeviceName(std::string_view element)
{
    // Windows maps a device name to the device whatever follows its first dot, and ignores spaces before it.
    std::string_view stem = element.substr(0, element.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    const std::string lower = asciiLower(stem);
    static constexpr std::array<std::string_view, 6> devices = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    if (std::find(devices.begin(), devices.end(), lower) != devices.end())
        return true;
    if (lower.size() < 4 || (lower.compare(0, 3, "com") != 0 && lower.compare(0, 3, "lpt") != 0))
        return false;
    const std::string_view number = std::string_view(lower).substr(3);
    if (number.size() == 1)
        return number[0] >= '1' && number[0] <= '9';
    // Superscript one, two and three name devices as well.
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// The form of a generated 8.3 name: a tilde and digits at the end of the name before its extension. Looking such
// a name up on a volume with short names may open another file whose short alias it is, whatever its length.
bool isShortNameForm(std::string_view element)
{
    // Only the last dot starts the extension, unlike in isDeviceName. "LONGFI~1.LUA" leaves
    // "LONGFI~1": one digit with a tilde before it, so it matches. "patch-2.mpq" has a hyphen
    // there and does not.
    std::string_view base = element.substr(0, element.rfind('.'));
    std::size_t digits = 0;
    while (digits < base.size() && base[base.size() - 1 - digits] >= '0' && base[base.size() - 1 - digits] <= '9')
        ++digits;
    // A base made up of digits alone, such as "2024", must stop at the second test, or the index
    // would run off the front of the string.
    return digits > 0 && digits < base.size() && base[base.size() - 1 - digits] == '~';
}

// "/" is not listed because portablePathFault has already split on it; a caller passing a single
// element must not leave one in.
bool isForbidden(char32_t r)
{
    return r < 0x20 || r == '<' || r == '>' || r == '"' || r == '|' || r == '?' || r == '*' || r == ':' || r == '\\';
}

char32_t foldRune(char32_t r)
{
    // The search finds the first run that starts after `r`, so the run before it is the only one
    // that can hold `r`.
    const auto next = std::upper_bound(std::begin(caseFolding::runs), std::end(caseFolding::runs), r,
                                       [](char32_t value, const caseFolding::Run& run) { return value < run.first; });
    if (next == std::begin(caseFolding::runs))
        return r;
    const caseFolding::Run& run = *std::prev(next);
    // In a run of stride 2 only every second code point changes. With a first of 0x100 and a delta
    // of 1, 0x100 becomes 0x101, while 0x101 is at an odd offset and stays as it is.
    if (r > run.last || (r - run.first) % run.stride != 0)
        return r;
    return static_cast<char32_t>(static_cast<std::int32_t>(r) + run.delta);
}

// Writes one to four bytes by the size of the code point: U+0130 becomes C4 B0. Nothing is
// range-checked, so the caller must pass a valid code point.
void appendUtf8(std::string& out, char32_t r)
{
    if (r < 0x80) {
        out += static_cast<char>(r);
    } else if (r < 0x800) {
        out += static_cast<char>(0xC0 | (r >> 6));
        out += static_cast<char>(0x80 | (r & 0x3F));
    } else if (r < 0x10000) {
        out += static_cast<char>(0xE0 | (r >> 12));
        out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (r & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (r >> 18));
        out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (r & 0x3F));
    }
}

} // namespace

NameFault portableNameFault(std::string_view element)
{
    // This has to come first, as back() on an empty view is undefined.
    if (element.empty())
        return NameFault::empty;
    for (std::size_t i = 0; i < element.size();) {
        const DecodedRune d = decodeUtf8(element, i);
        if (!d.valid)
            return NameFault::notUtf8;
        if (isForbidden(d.rune))
            return NameFault::forbiddenCharacter;
        i += d.length;
    }
    // Tested before the device names, so "con." is reported for its final dot.
    if (element.back() == '.' || element.back() == ' ')
        return NameFault::trailingDotOrSpace;
    if (isDeviceName(element))
        return NameFault::deviceName;
    if (isShortNameForm(element))
        return NameFault::shortName;
    return NameFault::none;
}

NameFault portablePathFault(std::string_view path)
{
    for (;;) {
        const std::size_t slash = path.find('/');
        // A leading, doubled or final slash produces an empty element, so "/a", "a//b" and "a/"
        // all fail with NameFault::empty.
        if (const NameFault fault = portableNameFault(path.substr(0, slash)); fault != NameFault::none)
            return fault;
        if (slash == std::string_view::npos)
            return NameFault::none;
        path.remove_prefix(slash + 1);
    }
}

std::string_view describeNameFault(NameFault fault)
{
    switch (fault) {
    case NameFault::none:
        break;
    case NameFault::empty:
        return "has an empty name";
    case NameFault::deviceName:
        return "names a Windows device";
    case NameFault::trailingDotOrSpace:
        return "has a name ending in a dot or a space";
    case NameFault::shortName:
        return "has a name in the form of a Windows short (8.3) name";
    case NameFault::forbiddenCharacter:
        return "holds a character Windows does not allow in file names";
    case NameFault::notUtf8:
        return "is not valid UTF-8";
    }
    return "is a portable name";
}

std::string foldCase(std::string_view text)
{
    std::string folded;
    // Only an estimate, as folding can change the byte length: the three-byte Kelvin sign becomes
    // a one-byte "k".
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const DecodedRune d = decodeUtf8(text, i);
        if (d.valid)
            appendUtf8(folded, foldRune(d.rune));
        else
            folded += text[i];
        i += d.length;
    }
    return folded;
}

} // namespace orvane
