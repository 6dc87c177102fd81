// What a content update costs, next to the standard tools doing the same work on the same data:
//   - SHA-256 of a 100 MiB file (the content check) against `openssl dgst -sha256`;
//   - a 100 MiB download from a loopback HTTPS server against the `curl` command line;
//   - the peak memory of a whole update of one 100 MiB file, in a process of its own.
// Goals: hashing at least 0.9 of openssl's speed, downloading at least 0.8 of curl's, peak memory at most 2.5 times
// the file size.

#include "core/content/content.h"
#include "core/crypto/sha256.h"
#include "core/download/download.h"
#include "publish/publish.h"

#include "support/https_server.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace orvane;
namespace fs = std::filesystem;

constexpr std::size_t fileSize = 100u << 20;
constexpr int rounds = 3;

double bestSeconds(const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void run(const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

void line(const char* what, double ours, double theirs, const char* unit, const char* tool, double goal)
{
    const double ratio = ours / theirs;
    std::printf("%-28s %9.1f %s   %-10s %9.1f %s   ratio %.2f (goal >= %.1f) %s\n", what, ours, unit, tool, theirs,
                unit, ratio, goal, ratio >= goal ? "ok" : "BELOW GOAL");
}

// The update itself, in a fresh process so its peak memory is its own.
int childUpdate(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    ServiceConfig config;
    config.ManifestBaseUrl = argv[3];
    config.ManifestPublicKey = argv[4];
    std::ifstream ca(argv[5]);
    std::ostringstream pem;
    pem << ca.rdbuf();
    config.TestTrust.CaPem = pem.str();
    for (int i = 6; i < argc; ++i)
        config.TestTrust.Resolve.emplace_back(argv[i]);
    const Result<std::string> r = UpdateWithDetailedProgress(config, argv[2], nullptr);
    // The kernel's own account of this process's peak resident memory.
    std::ifstream status("/proc/self/status");
    std::ofstream peak(std::string(argv[2]) + "/../peak.txt");
    for (std::string l; std::getline(status, l);) {
        if (l.rfind("VmHWM:", 0) == 0)
            peak << std::strtoll(l.c_str() + 6, nullptr, 10);
    }
    if (!r.ok())
        std::fprintf(stderr, "update failed: %s\n", r.error.text().c_str());
    return r.ok() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--update-child")
        return childUpdate(argc, argv);

    test::TempDir dir;
    std::string bytes(fileSize, '\0');
    std::mt19937_64 random(12340);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t v = random();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    const fs::path file = dir / "patch-T.mpq";
    test::writeFile(file, bytes);
    const double mib = static_cast<double>(fileSize) / (1 << 20);

    // Hashing.
    const double ours = bestSeconds([&] { (void)sha256FileHex(file); });
    const double openssl =
        bestSeconds([&] { run("openssl dgst -sha256 " + shellQuote(file.string()) + " >/dev/null"); });
    line("SHA-256 of 100 MiB", mib / ours, mib / openssl, "MiB/s", "openssl", 0.9);

    // Downloading.
    test::HttpsServer server;
    server.serveBytes("/files/Data/patch-T.mpq", bytes);
    server.start();
    ServiceConfig config;
    config.TestTrust.CaPem = server.caPem();
    config.TestTrust.Resolve = server.resolveEntries();
    const std::string url = server.url("cdn.orvane.test", "/files/Data/patch-T.mpq");
    const std::string digest = sha256Hex(bytes);
    const double download = bestSeconds([&] {
        const Result<std::string> got = downloadVerifiedWithProgress(
            config, url, digest, static_cast<std::int64_t>(fileSize), "Data/patch-T.mpq", [](std::int64_t) {});
        if (!got.ok())
            std::fprintf(stderr, "download failed: %s\n", got.error.text().c_str());
    });
    const fs::path caFile = dir / "ca.pem";
    test::writeFile(caFile, server.caPem());
    std::string resolve;
    for (const std::string& entry : server.resolveEntries())
        resolve += " --resolve " + shellQuote(entry);
    const double curl = bestSeconds(
        [&] { run("curl -s -o /dev/null --cacert " + shellQuote(caFile.string()) + resolve + " " + shellQuote(url)); });
    line("download of 100 MiB", mib / download, mib / curl, "MiB/s", "curl", 0.8);

    // Peak memory of a whole update (download, verify, install over an older file).
    const Result<publish::KeyPair> keys = publish::generateKeyPair();
    publish::Payload payload;
    payload.version = "bench";
    payload.files = {{"Data/patch-T.mpq", url, digest, static_cast<std::int64_t>(fileSize)}};
    server.serveBytes("/downloads/orvane/v2/manifest.json",
                      publish::makeEnvelope(publish::payloadJson(payload), keys.value.privateKey).value);
    const fs::path client = dir / "client";
    test::writeGameFolder(pathToUtf8(client));
    test::writeFile(client / "Data" / "patch-T.mpq", "an older archive");
    bytes.clear();
    bytes.shrink_to_fit();

    std::vector<std::string> args = {"/proc/self/exe",     "--update-child",
                                     pathToUtf8(client),   server.url("updates.orvane.test", ""),
                                     keys.value.publicKey, caFile.string()};
    args[3].pop_back(); // no trailing slash
    for (const std::string& entry : server.resolveEntries())
        args.push_back(entry);
    std::vector<char*> argv2;
    for (std::string& a : args)
        argv2.push_back(a.data());
    argv2.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv2.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start the update process\n");
        return 1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Read from the child itself: the peak the kernel reports for children counts the pages of this process,
    // which it shared until its exec.
    std::ifstream peakFile(dir / "peak.txt");
    double peakKiB = 0;
    peakFile >> peakKiB;
    const double peakMiB = peakKiB / 1024.0;
    std::printf("%-28s %9.1f MiB   file       %9.1f MiB   ratio %.2f (goal <= 2.5) %s%s\n", "peak memory of an update",
                peakMiB, mib, peakMiB / mib, peakMiB / mib <= 2.5 ? "ok" : "ABOVE GOAL",
                WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "  (the update failed)");
    return 0;
}
