#pragma once

#include "base/error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace orvane {

// Incremental SHA-256 (FIPS 180-4).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // The digest; the object is spent afterwards.
    std::array<std::uint8_t, 32> finish();
    // The digest as 64 lower-case hexadecimal digits.
    std::string finishHex();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// SHA-256 of a file's content, read in chunks, as 64 lower-case hexadecimal digits. Fails when the file cannot be
// opened or read.
Result<std::string> sha256FileHex(const std::filesystem::path& file);

// Lower-case hexadecimal text of bytes.
std::string toHex(const std::uint8_t* data, std::size_t size);

// Whether the text can be a SHA-256 as sha256Hex() writes it: exactly 64 hexadecimal digits, in either case. Text that
// names files (a partial download's name) comes only from digests that pass it.
bool isHexSha256(std::string_view text);

} // namespace orvane
