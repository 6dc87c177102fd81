// What a content update costs, next to the standard tools doing the same work on the same data:
//   - SHA-256 of a 100 MiB file (the content check) against `openssl dgst -sha256`;
//   - a 100 MiB download from a loopback HTTPS server to a file on the disk, against the `curl` command line doing
//     the same;
//   - the peak memory of a whole update of one 100 MiB file, in a process of its own, over the memory that process
//     held before the update began;
//   - an update killed once half the file was sent, and started again: the share of the file sent a second time.
// Goals: hashing and downloading at least 0.9 of the tools' speed, at most 32 MiB of memory for the update, at most
// 55 % of the file sent again.

#include "core/content/content.h"
#include "core/crypto/sha256.h"
#include "core/download/download.h"
#include "publish/publish.h"

#include "support/child_process.h"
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
#include <thread>

namespace {

using namespace orvane;
namespace fs = std::filesystem;

constexpr std::size_t fileSize = 100u << 20;
constexpr int rounds = 5;

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best time of each of two ways to do the same work, taken in turns so that a busier moment of the machine
// falls on both alike.
std::pair<double, double> bestSeconds(const std::function<void()>& ours, const std::function<void()>& theirs)
{
    std::pair<double, double> best{1e9, 1e9};
    for (int i = 0; i < rounds; ++i) {
        best.first = std::min(best.first, secondsOf(ours));
        best.second = std::min(best.second, secondsOf(theirs));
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

// A figure of the kernel's own account of this process's memory ("VmRSS:", "VmHWM:"), in KiB.
long long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string l; std::getline(status, l);) {
        if (l.rfind(field, 0) == 0)
            return std::strtoll(l.c_str() + std::strlen(field), nullptr, 10);
    }
    return 0;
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
    const long long baseline = statusKiB("VmRSS:");
    // Each whole per cent of the download on a line of its own, for the parent that kills this process midway.
    int shown = -1;
    const Result<std::string> r = UpdateWithDetailedProgress(config, argv[2], [&shown](const UpdateProgress& p) {
        if (p.TotalBytes <= 0 || p.Message.rfind("Downloading", 0) != 0)
            return;
        const auto percent = static_cast<int>(p.BytesDownloaded * 100 / p.TotalBytes);
        if (percent != shown) {
            shown = percent;
            std::printf("%d\n", percent);
            std::fflush(stdout);
        }
    });
    std::ofstream peak(std::string(argv[2]) + "/../peak.txt");
    peak << statusKiB("VmHWM:") - baseline;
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
    const auto [ours, openssl] =
        bestSeconds([&] { (void)sha256FileHex(file); },
                    [&] { run("openssl dgst -sha256 " + shellQuote(file.string()) + " >/dev/null"); });
    line("SHA-256 of 100 MiB", mib / ours, mib / openssl, "MiB/s", "openssl", 0.9);

    // Downloading, each to a file of the same folder.
    test::HttpsServer server;
    server.serveBytes("/files/Data/patch-T.mpq", bytes);
    server.start();
    ServiceConfig config;
    config.TestTrust.CaPem = server.caPem();
    config.TestTrust.Resolve = server.resolveEntries();
    const std::string url = server.url("cdn.orvane.test", "/files/Data/patch-T.mpq");
    const std::string digest = sha256Hex(bytes);
    const fs::path partial = dir / "patch-T.part";
    const fs::path caFile = dir / "ca.pem";
    test::writeFile(caFile, server.caPem());
    std::string resolve;
    for (const std::string& entry : server.resolveEntries())
        resolve += " --resolve " + shellQuote(entry);
    const auto [download, curl] = bestSeconds(
        [&] {
            fs::remove(partial);
            const Error got = downloadVerifiedWithProgress(
                config, {url, digest, static_cast<std::int64_t>(fileSize), "Data/patch-T.mpq", partial},
                {[](std::int64_t, std::int64_t) {}, {}});
            if (got.failed())
                std::fprintf(stderr, "download failed: %s\n", got.text().c_str());
        },
        [&] {
            run("curl -s -o " + shellQuote((dir / "curl.out").string()) + " --cacert " + shellQuote(caFile.string()) +
                resolve + " " + shellQuote(url));
        });
    fs::remove(partial);
    fs::remove(dir / "curl.out");
    line("download of 100 MiB", mib / download, mib / curl, "MiB/s", "curl", 0.9);

    // Peak memory of a whole update (download, verify, install over an older file).
    const Result<publish::KeyPair> keys = publish::generateKeyPair();
    publish::Payload payload;
    payload.version = "bench";
    payload.files = {{"Data/patch-T.mpq", url, digest, static_cast<std::int64_t>(fileSize)}};
    server.serveBytes("/downloads/orvane/v2/manifest.json",
                      publish::makeEnvelope(publish::payloadJson(payload), keys.value.privateKey).value);
    const std::string route = "/files/Data/patch-T.mpq";
    server.serveFile(route, {.body = std::move(bytes)});
    const fs::path client = dir / "client";
    test::writeGameFolder(pathToUtf8(client));
    test::writeFile(client / "Data" / "patch-T.mpq", "an older archive");

    std::vector<std::string> args = {"/proc/self/exe",     "--update-child",
                                     pathToUtf8(client),   server.url("updates.orvane.test", ""),
                                     keys.value.publicKey, caFile.string()};
    args[3].pop_back(); // no trailing slash
    for (const std::string& entry : server.resolveEntries())
        args.push_back(entry);
    // A whole update in a process of its own; true when it succeeded.
    const auto updateInChild = [&args] {
        test::ChildProcess child(args);
        while (!child.line().empty()) {
        }
        return child.wait() == 0;
    };

    const bool updated = updateInChild();
    // Read from the child itself: the peak the kernel reports for children counts the pages of this process,
    // which it shared until its exec.
    std::ifstream peakFile(dir / "peak.txt");
    double peakKiB = 0;
    peakFile >> peakKiB;
    const double peakMiB = peakKiB / 1024.0;
    std::printf("%-28s %9.1f MiB   file       %9.1f MiB   goal < 32 MiB over the baseline %s%s\n",
                "peak memory of an update", peakMiB, mib, peakMiB < 32 ? "ok" : "ABOVE GOAL",
                updated ? "" : "  (the update failed)");

    // An update killed once its progress reaches half the file (as a player closing it then would), then started
    // again.
    test::writeFile(client / "Data" / "patch-T.mpq", "an older archive");
    const std::uint64_t before = server.bytesServed(route);
    {
        test::ChildProcess killed(args);
        for (std::string line = killed.line(); !line.empty() && std::atoi(line.c_str()) < 50; line = killed.line()) {
        }
        killed.kill();
        killed.wait();
    }
    const std::uint64_t atKill = server.bytesServed(route);
    const bool resumed = updateInChild();
    const double again = static_cast<double>(server.bytesServed(route) - atKill) / static_cast<double>(fileSize);
    std::printf("%-28s %9.1f %%     sent then  %9.1f %%     goal <= 55 %% %s%s\n", "sent again after a kill at 50 %",
                again * 100, static_cast<double>(atKill - before) * 100 / static_cast<double>(fileSize),
                again <= 0.55 ? "ok" : "ABOVE GOAL", resumed ? "" : "  (the resumed update failed)");
    return 0;
}
