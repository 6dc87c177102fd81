/*
 * Makes Ed25519 key pairs, converts public keys between Base64 and PEM, and signs and opens
 * envelopes with a single signature. Keys come in as Base64 text and pass through decodeKey, which
 * insists on 32 bytes before OpenSSL sees them. The private key is the random seed itself, and
 * publicKeyOf derives the public half from it whenever it is needed. makeEnvelope signs the raw
 * payload and then encodes it; openEnvelope undoes the encoding first and returns the payload only
 * once the signature has verified. OpenSSL objects are held by owning pointers, so that early
 * error returns release them.
 */
#include "publish/publish.h"

#include "core/crypto/base64.h"
#include "core/crypto/ed25519.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <array>
#include <memory>

namespace orvane::publish {

namespace {

constexpr std::size_t keySize = 32;
constexpr std::size_t signatureSize = 64;

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// Secret bytes wiped when they go out of scope, so that a private key does not linger in freed memory.
class Secret {
public:
    // Takes the string over by move, so the caller should hand over its buffer and not a copy that
    // stays behind.
    explicit Secret(std::string bytes) : m_bytes(std::move(bytes)) {}
    ~Secret() { OPENSSL_cleanse(m_bytes.data(), m_bytes.size()); }
    // A copy would be a second buffer holding the secret. Deleting these, with a destructor
    // declared, also leaves the class without a move.
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(m_bytes.data()); }
    std::size_t size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};

const unsigned char* bytes(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The reason OpenSSL gives for the failure, with the queue emptied so it cannot be blamed on a later call.
Error openSslError(std::string what)
{
    // Peeking at the last error gives the most recent one, closest to the call that failed; the
    // queue may hold older entries.
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0)
        return Error(std::move(what));
    std::array<char, 256> reason{};
    ERR_error_string_n(code, reason.data(), reason.size());
    return Error::wrap(std::move(what), Error(reason.data()));
}

// The text is never quoted in the errors: it may be a private key.
Result<std::string> decodeKey(std::string_view text, std::string_view what)
{
    // Serves both halves of a pair; `what` only names the key in the message. A key of 32 bytes is
    // 44 characters of Base64, the last of them padding.
    std::optional<std::string> raw = decodeBase64(text);
    if (!raw)
        return Result<std::string>::failure(Error(std::string(what) + " is not standard Base64 text"));
    if (raw->size() != keySize) {
        const std::size_t size = raw->size();
        // Bytes of the wrong length may still be most of a private key, so they are wiped before
        // the string is freed.
        OPENSSL_cleanse(raw->data(), raw->size());
        return Result<std::string>::failure(Error(std::string(what) + " is " + std::to_string(size) +
                                                  " bytes; an Ed25519 key is " + std::to_string(keySize)));
    }
    return {std::move(*raw), {}};
}

Result<KeyPtr> loadPrivateKey(std::string_view privateKey)
{
    Result<std::string> raw = decodeKey(privateKey, "private key");
    if (!raw.ok())
        return {nullptr, raw.error};
    // OpenSSL makes its own key object from the seed, so these bytes can be wiped as soon as the
    // function returns.
    const Secret seed(std::move(raw.value));
    KeyPtr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
    if (!key)
        return {nullptr, openSslError("load private key")};
    return {std::move(key), {}};
}

Result<std::string> publicKeyText(EVP_PKEY* key)
{
    std::array<unsigned char, keySize> raw{};
    // The size goes in as the room available and comes back as the bytes written; anything but 32
    // is treated as a failure.
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key, raw.data(), &size) != 1 || size != raw.size())
        return Result<std::string>::failure(openSslError("derive public key"));
    return {encodeBase64(std::string_view(reinterpret_cast<const char*>(raw.data()), size)), {}};
}

Result<std::string> fail(Error e)
{
    return Result<std::string>::failure(std::move(e));
}

} // namespace

Result<KeyPair> generateKeyPair()
{
    std::array<unsigned char, keySize> seed{};
    // The private random generator of OpenSSL is meant for values that must stay secret. Any 32
    // bytes are a valid Ed25519 seed, so there is no need to draw again.
    if (RAND_priv_bytes(seed.data(), static_cast<int>(seed.size())) != 1)
        return Result<KeyPair>::failure(openSslError("generate key"));
    KeyPair pair;
    pair.privateKey = encodeBase64(std::string_view(reinterpret_cast<const char*>(seed.data()), seed.size()));
    OPENSSL_cleanse(seed.data(), seed.size());

    // Derived along the same path that signing takes, so this also proves that the encoded private
    // key can be decoded and loaded again.
    Result<std::string> publicKey = publicKeyOf(pair.privateKey);
    if (!publicKey.ok()) {
        OPENSSL_cleanse(pair.privateKey.data(), pair.privateKey.size());
        return Result<KeyPair>::failure(publicKey.error);
    }
    pair.publicKey = std::move(publicKey.value);
    return {std::move(pair), {}};
}

Result<std::string> publicKeyPem(std::string_view publicKey)
{
    const Result<std::string> raw = decodeKey(publicKey, "public key");
    if (!raw.ok())
        return fail(raw.error);
    const KeyPtr key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.value.data()), raw.value.size()));
    // The allocation of either object may have failed; both are tested together below, before the
    // write uses them.
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!key || !bio || PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1)
        return fail(openSslError("write public key"));
    char* data = nullptr;
    // The pointer leads into memory the BIO owns and the text has no terminating zero, so it is
    // copied by its length before the BIO is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return {std::string(data, static_cast<std::size_t>(size)), {}};
}

bool holdsPublicKey(std::string_view keyFileText)
{
    // Looks only for the opening line, anywhere in the text. A match does not promise a readable
    // key: publicKeyFromPem may still fail on it.
    return keyFileText.find("-----BEGIN PUBLIC KEY-----") != std::string_view::npos;
}

Result<std::string> publicKeyFromPem(std::string_view pem)
{
    // The BIO reads the caller's memory in place without copying it, so the text must outlive the
    // BIO.
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                        &BIO_free);
    const KeyPtr key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key)
        return fail(openSslError("read PEM public key"));
    // The PEM reader accepts public keys of other algorithms too, such as RSA, so the type has to
    // be tested before the raw bytes are asked for.
    if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return fail(Error("the PEM public key is not an Ed25519 key"));
    return publicKeyText(key.get());
}

Result<std::string> publicKeyOf(std::string_view privateKey)
{
    const Result<KeyPtr> key = loadPrivateKey(privateKey);
    if (!key.ok())
        return fail(key.error);
    return publicKeyText(key.value.get());
}

Result<std::string> sign(std::string_view message, std::string_view privateKey)
{
    const Result<KeyPtr> key = loadPrivateKey(privateKey);
    if (!key.ok())
        return fail(key.error);
    const std::unique_ptr<EVP_MD_CTX, ContextDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx)
        return fail(openSslError("sign"));
    // Pure Ed25519 hashes the message itself; naming a digest would ask for a different scheme.
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.value.get()) != 1)
        return fail(openSslError("sign"));
    std::string signature(signatureSize, '\0');
    std::size_t size = signature.size();
    // Ed25519 is signed in one call over the whole message; OpenSSL offers no piecewise update for
    // it. The size goes in as the room in the buffer and comes back as the length of the
    // signature.
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, bytes(message),
                       message.size()) != 1 ||
        size != signatureSize)
        return fail(openSslError("sign"));
    return {std::move(signature), {}};
}

Result<std::string> makeEnvelope(std::string_view payload, std::string_view privateKey)
{
    const Result<std::string> signature = sign(payload, privateKey);
    if (!signature.ok())
        return fail(signature.error);
    nlohmann::ordered_json envelope;
    // The signature covers the raw payload and not this text, so a reader must decode before it
    // verifies.
    envelope["payload"] = encodeBase64(payload);
    envelope["signature"] = encodeBase64(signature.value);
    return {envelope.dump(2), {}};
}

Result<std::string> openEnvelope(std::string_view envelope, std::string_view publicKey)
{
    const Result<std::string> key = decodeKey(publicKey, "public key");
    if (!key.ok())
        return fail(key.error);

    // With exceptions turned off, malformed input yields a discarded value, which the next test
    // turns into an ordinary error.
    const nlohmann::json json = nlohmann::json::parse(envelope, nullptr, false);
    if (json.is_discarded())
        return fail(Error("envelope is not JSON"));
    if (!json.is_object())
        return fail(Error("envelope is not a JSON object"));
    // Gives null both for a missing member and for one that is not a string. The pointers lead
    // into `json`, which therefore has to outlive them.
    const auto text = [&json](const char* name) -> const std::string* {
        const auto it = json.find(name);
        return it != json.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
    };
    const std::string* payloadText = text("payload");
    // Only the single "signature" is read. An envelope that makeSignedEnvelope wrote without a
    // legacy key has none and is refused here.
    const std::string* signatureText = text("signature");
    if (!payloadText)
        return fail(Error("envelope has no \"payload\" text"));
    if (!signatureText)
        return fail(Error("envelope has no \"signature\" text"));

    std::optional<std::string> payload = decodeBase64(*payloadText);
    if (!payload)
        return fail(Error("envelope payload is not standard Base64 text"));
    const std::optional<std::string> signature = decodeBase64(*signatureText);
    if (!signature)
        return fail(Error("envelope signature is not standard Base64 text"));
    // The length is tested ahead of the verification so that a cut or padded signature gets a
    // message of its own.
    if (signature->size() != signatureSize)
        return fail(Error("envelope signature is " + std::to_string(signature->size()) +
                          " bytes; an Ed25519 signature is " + std::to_string(signatureSize)));
    if (!ed25519Verify(key.value, *payload, *signature))
        return fail(Error("envelope signature does not verify under the public key"));
    return {std::move(*payload), {}};
}

} // namespace orvane::publish
