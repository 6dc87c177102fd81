#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace orvane {

// Removes leading and trailing white space, Unicode spaces included (U+00A0, U+2000..U+200A, U+3000, ...).
std::string_view trimSpace(std::string_view s);

// The text in double quotes with quotes, backslashes, control and other non-printable characters escaped the way
// Go's %q does (\n, \t, \x01, \u00a0, ...); bytes that are not valid UTF-8 become \xNN.
std::string quote(std::string_view s);

// The system's message for an error code as a lower-case phrase ("permission denied"), like every other message.
std::string systemReason(const std::error_code& code);

// ASCII-only case folding, the way Windows and Wine compare the file names the game uses.
std::string asciiLower(std::string_view s);
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

// A count with its noun in the count's own form: "1 file", "0 files", "2 files". English texts only: a translation
// picks its own forms.
std::string countText(std::uint64_t count, std::string_view singular, std::string_view plural);

// Decodes one UTF-8 sequence at s[i]; returns the code point and its length, or (-1, 1) for an invalid byte.
struct DecodedRune {
    char32_t rune;
    std::size_t length;
    bool valid;
};
DecodedRune decodeUtf8(std::string_view s, std::size_t i);

} // namespace orvane
