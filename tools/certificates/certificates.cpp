#include "certificates/certificates.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace orvane::tls {

namespace {

struct OpenSslFree {
    void operator()(X509* p) const { X509_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
    void operator()(GENERAL_NAMES* p) const { GENERAL_NAMES_free(p); }
    void operator()(GENERAL_NAME* p) const { GENERAL_NAME_free(p); }
    void operator()(ASN1_STRING* p) const { ASN1_STRING_free(p); }
    void operator()(ECDSA_SIG* p) const { ECDSA_SIG_free(p); }
};

template <typename T> using Owned = std::unique_ptr<T, OpenSslFree>;

[[noreturn]] void fail(const std::string& what)
{
    std::array<char, 256> details{};
    const unsigned long code = ERR_get_error();
    if (code != 0)
        ERR_error_string_n(code, details.data(), details.size());
    // Leave nothing behind for the next OpenSSL caller in this thread to misread as its own error.
    ERR_clear_error();
    throw std::runtime_error("certificates: " + what + ": " + (code != 0 ? details.data() : "no details"));
}

template <typename T> T* check(T* value, const std::string& what)
{
    if (value == nullptr)
        fail(what);
    return value;
}

// Most OpenSSL calls return 1 on success; signing returns the signature's size.
void check(long result, const std::string& what)
{
    if (result <= 0)
        fail(what);
}

Owned<EVP_PKEY> newKey()
{
    return Owned<EVP_PKEY>(check(EVP_EC_gen("P-256"), "generate a P-256 key"));
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    const Owned<X509_EXTENSION> extension(
        check(X509V3_EXT_nconf_nid(nullptr, &context, nid, value), std::string("make extension ") + value));
    check(X509_add_ext(cert, extension.get(), -1), std::string("add extension ") + value);
}

void addName(GENERAL_NAMES* names, int type, std::string_view bytes)
{
    Owned<ASN1_STRING> value(check(ASN1_STRING_type_new(type == GEN_DNS ? V_ASN1_IA5STRING : V_ASN1_OCTET_STRING),
                                   "make a subject alternative name"));
    check(ASN1_STRING_set(value.get(), bytes.data(), static_cast<int>(bytes.size())), "set an alternative name");
    Owned<GENERAL_NAME> name(check(GENERAL_NAME_new(), "make a general name"));
    GENERAL_NAME_set0_value(name.get(), type, value.release());
    check(sk_GENERAL_NAME_push(names, name.get()), "add an alternative name");
    name.release();
}

void addSubjectAltNames(X509* cert, const std::vector<std::string>& dnsNames)
{
    const Owned<GENERAL_NAMES> names(check(sk_GENERAL_NAME_new_null(), "make alternative names"));
    for (const std::string& dnsName : dnsNames)
        addName(names.get(), GEN_DNS, dnsName);
    // The address lets a client reach the server by number too, without a resolve entry.
    constexpr std::array<char, 4> loopback{127, 0, 0, 1};
    addName(names.get(), GEN_IPADD, std::string_view(loopback.data(), loopback.size()));
    check(X509_add1_ext_i2d(cert, NID_subject_alt_name, names.get(), 0, X509V3_ADD_DEFAULT),
          "add subject alternative names");
}

// The certificate's common fields. A null issuer makes it self-signed: its issuer is its own subject.
Owned<X509> newCertificate(const std::string& commonName, const std::string& organisation, long validSeconds,
                           EVP_PKEY* key, X509* issuer)
{
    Owned<X509> cert(check(X509_new(), "make a certificate"));
    check(X509_set_version(cert.get(), X509_VERSION_3), "set the version");

    // A random serial, so certificates from different runs never look like the same one to a client that caches.
    const Owned<BIGNUM> serial(check(BN_new(), "make a serial"));
    check(BN_rand(serial.get(), 120, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY), "draw a serial");
    check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())), "set the serial");

    // An hour of slack in the past keeps a client whose clock is slightly behind from rejecting it.
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60L * 60) != nullptr, "set not-before");
    check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), validSeconds) != nullptr, "set not-after");
    check(X509_set_pubkey(cert.get(), key), "set the public key");

    X509_NAME* subject = X509_get_subject_name(cert.get());
    const auto addEntry = [subject](const char* field, const std::string& value) {
        check(X509_NAME_add_entry_by_txt(subject, field, MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0),
              std::string("set the subject's ") + field);
    };
    addEntry("O", organisation);
    addEntry("CN", commonName);
    check(X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : subject),
          "set the issuer");
    return cert;
}

template <typename Write> std::string toPem(Write write, const std::string& what)
{
    const Owned<BIO> bio(check(BIO_new(BIO_s_mem()), "make a memory bio"));
    check(write(bio.get()), "write " + what);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string certificatePem(X509* cert)
{
    return toPem([cert](BIO* bio) { return PEM_write_bio_X509(bio, cert); }, "a certificate");
}

// Signs the certificate so that both numbers of its ECDSA signature take their full 32 bytes. Wine's certificate
// chain check reads them at that width and finds a shorter one (about one signature in a hundred) invalid, which
// would make a test, or the demo world under Wine, fail now and then; the signature is simply made again.
void sign(X509* cert, EVP_PKEY* key, const std::string& what)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        check(X509_sign(cert, key, EVP_sha256()), what);
        const ASN1_BIT_STRING* signature = nullptr;
        X509_get0_signature(&signature, nullptr, cert);
        const unsigned char* der = ASN1_STRING_get0_data(signature);
        const Owned<ECDSA_SIG> numbers(d2i_ECDSA_SIG(nullptr, &der, ASN1_STRING_length(signature)));
        if (numbers && BN_num_bytes(ECDSA_SIG_get0_r(numbers.get())) == 32 &&
            BN_num_bytes(ECDSA_SIG_get0_s(numbers.get())) == 32)
            return;
    }
    throw std::runtime_error(what + ": no full-width signature");
}

} // namespace

ServerCertificates makeServerCertificates(const std::vector<std::string>& dnsNames, const std::string& organisation,
                                          std::chrono::seconds validFor)
{
    const long validSeconds = static_cast<long>(validFor.count());
    const Owned<EVP_PKEY> caKey = newKey();
    const Owned<X509> ca = newCertificate(organisation + " CA", organisation, validSeconds, caKey.get(), nullptr);
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The key identifiers let a strict verifier link the server certificate to this one.
    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    addExtension(ca.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    sign(ca.get(), caKey.get(), "sign the CA certificate");

    const Owned<EVP_PKEY> serverKey = newKey();
    const Owned<X509> server = newCertificate(dnsNames.empty() ? "127.0.0.1" : dnsNames.front(), organisation,
                                              validSeconds, serverKey.get(), ca.get());
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    addSubjectAltNames(server.get(), dnsNames);
    sign(server.get(), caKey.get(), "sign the server certificate");

    ServerCertificates made;
    made.caCertificatePem = certificatePem(ca.get());
    made.serverCertificatePem = certificatePem(server.get());
    made.serverKeyPem = toPem(
        [&serverKey](BIO* bio) {
            return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        },
        "the server key");
    return made;
}

} // namespace orvane::tls
