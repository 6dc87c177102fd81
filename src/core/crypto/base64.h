#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Standard Base64 (RFC 4648 alphabet, "=" padding required, no white space or other characters).
// Empty on any deviation.
std::optional<std::string> decodeBase64(std::string_view text);

std::string encodeBase64(std::string_view bytes);

} // namespace orvane
