#pragma once

#include <chrono>
#include <string>
#include <vector>

// A private certificate authority and a server certificate it signed, for HTTPS servers that only clients told to
// trust this authority reach: the tests' loopback servers and the demo world's server.
namespace orvane::tls {

struct ServerCertificates {
    std::string caCertificatePem;
    std::string serverCertificatePem;
    std::string serverKeyPem; // unencrypted PKCS#8
};

// A new authority, and a certificate for the DNS names plus the address 127.0.0.1, valid from an hour ago for
// validFor. Keys are EC P-256: quick to generate, accepted everywhere. The organisation names both in their
// subjects. Throws std::runtime_error when OpenSSL fails.
ServerCertificates makeServerCertificates(const std::vector<std::string>& dnsNames, const std::string& organisation,
                                          std::chrono::seconds validFor);

} // namespace orvane::tls
