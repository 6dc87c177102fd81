/*
 * Gets a CA and server certificate from one call, passing a 24-hour span, and moves the three PEM
 * texts into the object.
 */
#include "support/test_ca.h"

#include "certificates/certificates.h"

namespace orvane::test {

TestCa::TestCa(const std::vector<std::string>& dnsNames)
{
    tls::ServerCertificates made =
        tls::makeServerCertificates(dnsNames, "Orvane Launcher tests", std::chrono::hours(24));
    m_caCertificatePem = std::move(made.caCertificatePem);
    m_serverCertificatePem = std::move(made.serverCertificatePem);
    m_serverKeyPem = std::move(made.serverKeyPem);
}

} // namespace orvane::test
