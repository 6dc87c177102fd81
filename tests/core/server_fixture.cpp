/*
 * Gives tests a running HTTPS server, a signing key and a service configuration that fits both,
 * then feeds the server content. Once constructed, a test can serve files, describe them with
 * payloadFor and publish the result signed, so that code using the configuration can check it
 * against the matching public key. The bytes given to payloadFor must equal the bytes served, or
 * the hash and size in the manifest will not match the download.
 */
#include "core/server_fixture.h"

#include "core/crypto/sha256.h"
#include "publish/publish.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace orvane::test {

ServerFixture::ServerFixture()
{
    const Result<publish::KeyPair> keys = publish::generateKeyPair();
    if (!keys.ok())
        throw std::runtime_error(keys.error.text());
    privateKey = keys.value.privateKey;

    // The addresses are built before start(), so they depend on server.port() being final already.
    // The host names reach the server through the resolve entries set below.
    config.ManifestBaseUrl = "https://updates.orvane.test:" + std::to_string(server.port());
    config.ManifestPublicKey = keys.value.publicKey;
    config.NewsBaseUrl = "https://www.orvane.test:" + std::to_string(server.port());
    config.LogonHost = "logon.orvane.test";
    // Generous: a loaded CI machine running the sanitizer build must not turn into a false failure. Tests of the
    // time limits set short ones themselves.
    config.ManifestTimeout = std::chrono::seconds(30);
    config.DownloadStall = std::chrono::seconds(5);
    config.DownloadRetryWaits = {std::chrono::milliseconds(10), std::chrono::milliseconds(20),
                                 std::chrono::milliseconds(40)};
    config.TestTrust.CaPem = server.caPem();
    config.TestTrust.Resolve = server.resolveEntries();
    server.start();
}

void ServerFixture::publishPayload(std::string_view payload)
{
    const Result<std::string> envelope = publish::makeEnvelope(payload, privateKey);
    if (!envelope.ok())
        throw std::runtime_error(envelope.error.text());
    publishBody(envelope.value);
}

// Nothing is signed here, so a test can serve a damaged envelope or an error status.
void ServerFixture::publishBody(std::string body, int status)
{
    server.serveBytes(std::string(manifestRoute), std::move(body), status, "application/json");
}

std::string ServerFixture::serveFile(const std::string& path, std::string bytes)
{
    server.serveBytes("/files/" + path, std::move(bytes));
    return fileUrl(path);
}

std::string ServerFixture::fileUrl(const std::string& path) const
{
    return server.url("cdn.orvane.test", "/files/" + path);
}

std::string payloadFor(const std::vector<std::tuple<std::string, std::string, std::string>>& files,
                       const std::string& version)
{
    nlohmann::ordered_json doc;
    doc["version"] = version;
    // Set before the loop so that an empty list still gives "files": [] and not a missing key.
    doc["files"] = nlohmann::ordered_json::array();
    for (const auto& [path, url, bytes] : files)
        doc["files"].push_back({{"path", path}, {"url", url}, {"sha256", sha256Hex(bytes)}, {"size", bytes.size()}});
    return doc.dump();
}

} // namespace orvane::test
