/*
 * Trims, quotes and case-folds text, and words error codes and counts for messages. trimSpace and
 * quote walk their input through decodeUtf8, which checks one sequence at a time; at a broken byte
 * trimSpace stops, while quote escapes it and goes on. The case helpers work on single bytes and
 * change only A to Z. trimSpace returns a view into its argument's storage, so that must outlive
 * the result.
 */
#include "base/text.h"

#include <array>

namespace orvane {

// The caller must pass i below s.size(), as the first byte is read unchecked. A failure has length
// 1 whatever the lead byte promised, so a loop that adds the length advances and tries the next
// byte afresh. Test valid, not the rune: a genuine U+FFFD in the text decodes as valid with length
// 3.
DecodedRune decodeUtf8(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80)
        return {b0, 1, true};

    std::size_t len = 0;
    // Smallest code point that needs this length; the check after the loop refuses overlong forms
    // by it, such as C0 80, which works out to 0, below 0x80.
    char32_t min = 0;
    char32_t r = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, min = 0x80, r = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, min = 0x800, r = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, r = b0 & 0x07;
    } else {
        return {0xFFFD, 1, false};
    }
    if (i + len > s.size())
        return {0xFFFD, 1, false};
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80)
            return {0xFFFD, 1, false};
        r = (r << 6) | (b & 0x3F);
    }
    // Surrogates and values past U+10FFFF fit the bit pattern too: ED A0 80 gives 0xD800 and is
    // refused here.
    if (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF))
        return {0xFFFD, 1, false};
    return {r, len, true};
}

namespace {

bool isUnicodeSpace(char32_t r)
{
    switch (r) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return r >= 0x2000 && r <= 0x200A;
    }
}

// Characters Go would not print as they are: controls, format characters, separators other than the
// ASCII space, private use, and non-characters.
bool isPrintable(char32_t r)
{
    if (r < 0x20 || r == 0x7F || (r >= 0x80 && r <= 0x9F))
        return false;
    if (r != U' ' && isUnicodeSpace(r))
        return false;
    if (r == 0xAD || r == 0x61C || r == 0x180E || (r >= 0x200B && r <= 0x200F) || (r >= 0x202A && r <= 0x202E) ||
        (r >= 0x2060 && r <= 0x206F) || r == 0xFEFF || (r >= 0xFFF9 && r <= 0xFFFB))
        return false;
    if ((r >= 0xE000 && r <= 0xF8FF) || r >= 0xF0000)
        return false;
    // The mask drops the plane, so the last two code points of every plane match: 0x1FFFE & 0xFFFE
    // is 0xFFFE.
    if ((r & 0xFFFE) == 0xFFFE || (r >= 0xFDD0 && r <= 0xFDEF))
        return false;
    return true;
}

// Pads with zeros to exactly the given width: 0xA0 with 4 digits gives 00a0. Higher bits are
// dropped, so the caller picks a width that holds the value.
void appendHex(std::string& out, char32_t value, int digits)
{
    static constexpr std::array<char, 16> hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += hex[(value >> shift) & 0xF];
}

} // namespace

std::string_view trimSpace(std::string_view s)
{
    std::size_t begin = 0;
    while (begin < s.size()) {
        const DecodedRune d = decodeUtf8(s, begin);
        if (!d.valid || !isUnicodeSpace(d.rune))
            break;
        begin += d.length;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Step back to the start of the last sequence.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        const DecodedRune d = decodeUtf8(s, start);
        // The sequence must finish exactly at end. With a space followed by a stray 0x80, the step
        // back lands on the space, whose length 1 falls short, so both bytes stay.
        if (!d.valid || start + d.length != end || !isUnicodeSpace(d.rune))
            break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

std::string quote(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const DecodedRune d = decodeUtf8(s, i);
        if (!d.valid) {
            out += "\\x";
            // Writes the source byte, not the U+FFFD the decoder returned for it, so the reader
            // sees what was really there.
            appendHex(out, static_cast<unsigned char>(s[i]), 2);
            i += 1;
            continue;
        }
        const char32_t r = d.rune;
        switch (r) {
        case U'"':
            out += "\\\"";
            break;
        case U'\\':
            out += "\\\\";
            break;
        case U'\a':
            out += "\\a";
            break;
        case U'\b':
            out += "\\b";
            break;
        case U'\f':
            out += "\\f";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'\t':
            out += "\\t";
            break;
        case U'\v':
            out += "\\v";
            break;
        default:
            if (isPrintable(r)) {
                out.append(s.substr(i, d.length));
            } else if (r < 0x20 || r == 0x7F) {
                out += "\\x";
                appendHex(out, r, 2);
            } else if (r < 0x10000) {
                out += "\\u";
                appendHex(out, r, 4);
            } else {
                out += "\\U";
                appendHex(out, r, 8);
            }
        }
        i += d.length;
    }
    out += '"';
    return out;
}

std::string systemReason(const std::error_code& code)
{
    std::string reason = code.message();
    // Only a capital followed by a small letter: "Permission denied", not an abbreviation such as "I/O error".
    if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' && reason[1] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    return reason;
}

std::string countText(std::uint64_t count, std::string_view singular, std::string_view plural)
{
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string asciiLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    // Folding never changes a length, so unequal sizes settle it.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace orvane
