// Runs one content update in its own process, so a test can kill it at any moment. Every progress message is
// written on a line of its own as soon as it is reported.
//
// Usage: update_child <client folder> <manifest base address> <public key> <CA file> <host:port:address>...

#include "core/content/content.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: update_child <client> <base url> <public key> <ca file> <resolve>...\n");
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

    const auto result = orvane::UpdateWithDetailedProgress(config, argv[1], [](const orvane::UpdateProgress& p) {
        if (p.BytesDownloaded == 0 || p.BytesDownloaded == p.TotalBytes) {
            std::printf("%s\n", p.Message.c_str());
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
