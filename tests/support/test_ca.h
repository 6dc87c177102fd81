#pragma once

#include <string>
#include <vector>

namespace orvane::test {

// A certificate authority made in memory for one test run, and a server certificate it signed for the given DNS
// names plus the address 127.0.0.1. Nothing is trusted outside the process that made it, so tests can hand the CA
// to the HTTP client without weakening verification. Keys are EC P-256: quick to generate, accepted everywhere.
// Throws std::runtime_error when OpenSSL fails.
class TestCa {
public:
    explicit TestCa(const std::vector<std::string>& dnsNames);

    const std::string& caCertificatePem() const { return m_caCertificatePem; }
    const std::string& serverCertificatePem() const { return m_serverCertificatePem; }
    // Unencrypted PKCS#8.
    const std::string& serverKeyPem() const { return m_serverKeyPem; }

private:
    std::string m_caCertificatePem;
    std::string m_serverCertificatePem;
    std::string m_serverKeyPem;
};

} // namespace orvane::test
