// Runs one content update in its own process, so a test can kill it at any moment. Every progress message is
// written on a line of its own as soon as it is reported, and during a download each whole tenth of the batch as
// "<message> @<tenths>".
//
// Usage: update_child <client folder> <manifest base address> <public key> <CA file> <host:port:address>...
// With ORVANE_TEST_FILE_LIMIT set, no file can grow past that many bytes: a disk that fills up.

#include "core/content/content.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: update_child <client> <base url> <public key> <ca file> <resolve>...\n");
        return 2;
    }
    if (const char* limit = std::getenv("ORVANE_TEST_FILE_LIMIT")) {
        const rlimit size{std::strtoul(limit, nullptr, 10), std::strtoul(limit, nullptr, 10)};
        // A write past the limit then fails with EFBIG, as one on a full disk fails with ENOSPC.
        std::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
            return 2;
    }
    orvane::ServiceConfig config;
    config.ManifestBaseUrl = argv[2];
    config.ManifestPublicKey = argv[3];
    std::ifstream ca(argv[4]);
    std::ostringstream pem;
    pem << ca.rdbuf();
    config.TestTrust.CaPem = pem.str();
    for (int i = 5; i < argc; ++i)
        config.TestTrust.Resolve.emplace_back(argv[i]);

    std::string last;
    long long tenths = -1;
    const auto result = orvane::UpdateWithDetailedProgress(config, argv[1], [&](const orvane::UpdateProgress& p) {
        if (p.Message != last) {
            last = p.Message;
            std::printf("%s\n", p.Message.c_str());
            std::fflush(stdout);
        }
        if (p.TotalBytes > 0 && p.Message.rfind("Downloading", 0) == 0 &&
            p.BytesDownloaded * 10 / p.TotalBytes != tenths) {
            tenths = p.BytesDownloaded * 10 / p.TotalBytes;
            std::printf("%s @%lld\n", p.Message.c_str(), tenths);
            std::fflush(stdout);
        }
    });
    if (!result.ok()) {
        std::printf("ERROR %s\n", result.error.text().c_str());
        return 1;
    }
    std::printf("DONE %s\n", result.value.c_str());
    return 0;
}
