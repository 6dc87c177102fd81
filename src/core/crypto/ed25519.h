#pragma once

#include <string_view>

namespace orvane {

// Pure Ed25519 (RFC 8032: no pre-hashing, empty context). False for a key that is not 32 bytes, a signature that
// is not 64 bytes, or a signature that does not verify.
bool ed25519Verify(std::string_view publicKey, std::string_view message, std::string_view signature);

} // namespace orvane
