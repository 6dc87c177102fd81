#include "core/crypto/sha256.h"

#include "base/paths.h"
#include "base/text.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <new>
#include <system_error>
#include <vector>

namespace orvane {

namespace {

// Large enough that the hash, not the read calls, sets the pace; small enough to stay out of the way of the
// download buffers running beside it.
constexpr std::size_t chunkSize = std::size_t{1} << 20;

struct ContextDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// "read /x/y: permission denied" from the last error the C library recorded for a failed stream operation, or a
// generic I/O error when it left none; lower-cased like every other message.
Error streamError(const std::string& operation, const std::filesystem::path& file, int savedErrno)
{
    const std::error_code ec = savedErrno != 0 ? std::error_code(savedErrno, std::generic_category())
                                               : std::make_error_code(std::errc::io_error);
    return Error::fromSystem(operation + " " + pathToUtf8(file) + ": " + systemReason(ec), ec);
}

} // namespace

struct Sha256::State {
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> ctx;
};

// OpenSSL only fails these calls when it cannot allocate, so the failures surface as the allocation failures they
// are rather than as a digest that silently covers nothing.
Sha256::Sha256() : m_state(std::make_unique<State>())
{
    m_state->ctx.reset(EVP_MD_CTX_new());
    if (!m_state->ctx || EVP_DigestInit_ex(m_state->ctx.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size)
{
    if (size == 0)
        return;
    if (EVP_DigestUpdate(m_state->ctx.get(), data, size) != 1)
        throw std::bad_alloc();
}

std::array<std::uint8_t, 32> Sha256::finish()
{
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_state->ctx.get(), digest.data(), &length) != 1 || length != digest.size())
        throw std::bad_alloc();
    return digest;
}

std::string Sha256::finishHex()
{
    const std::array<std::uint8_t, 32> digest = finish();
    return toHex(digest.data(), digest.size());
}

std::string sha256Hex(std::string_view bytes)
{
    Sha256 hash;
    hash.update(bytes);
    return hash.finishHex();
}

Result<std::string> sha256FileHex(const std::filesystem::path& file)
{
    std::ifstream in;
    // Unbuffered: each read below then goes straight into our chunk instead of through a second copy.
    in.rdbuf()->pubsetbuf(nullptr, 0);
    errno = 0;
    in.open(file, std::ios::binary);
    if (!in)
        return Result<std::string>::failure(streamError("open", file, errno));

    Sha256 hash;
    std::vector<char> chunk(chunkSize);
    while (true) {
        errno = 0;
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const int savedErrno = errno;
        hash.update(chunk.data(), static_cast<std::size_t>(in.gcount()));
        if (in.bad())
            return Result<std::string>::failure(streamError("read", file, savedErrno));
        if (in.eof())
            break;
    }
    return {hash.finishHex(), {}};
}

std::string toHex(const std::uint8_t* data, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(size * 2, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0f];
    }
    return out;
}

bool isHexSha256(std::string_view text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

} // namespace orvane
