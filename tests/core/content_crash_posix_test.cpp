#include "core/content/content.h"

#include "core/crypto/sha256.h"
#include "core/server_fixture.h"

#include "support/child_process.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(ContentCrash, AnUpdateKilledAtAnyMomentLeavesWholeFilesAndARerunCompletes)
{
    test::ServerFixture fixture;
    test::TempDir dir;
    const fs::path client = dir / "client";
    test::writeGameFolder(pathToUtf8(client));

    // Large enough files that a kill often lands in the middle of writing one.
    std::mt19937 random(12340);
    const std::vector<std::string> paths = {"Data/patch-T.mpq", "Interface/AddOns/Orvane/Orvane.blp",
                                            "Interface/AddOns/OrvaneMultiSpecs/Specs.blp"};
    std::vector<std::string> fresh, old;
    std::vector<std::tuple<std::string, std::string, std::string>> entries;
    for (const std::string& path : paths) {
        std::string bytes(8 << 20, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        fresh.push_back(bytes);
        old.push_back("old " + path);
        entries.emplace_back(path, fixture.serveFile(path, bytes), bytes);
    }
    fixture.publishPayload(test::payloadFor(entries));

    const fs::path caFile = dir / "ca.pem";
    test::writeFile(caFile, fixture.config.TestTrust.CaPem);
    std::vector<std::string> command = {ORVANE_UPDATE_CHILD, pathToUtf8(client), fixture.config.ManifestBaseUrl,
                                        fixture.config.ManifestPublicKey, pathToUtf8(caFile)};
    for (const std::string& entry : fixture.config.TestTrust.Resolve)
        command.push_back(entry);

    // Kill once the n-th file's installation has been announced, after a further delay.
    const std::pair<int, int> killPoints[] = {{1, 0}, {1, 3}, {1, 15}, {2, 0}, {2, 7}, {3, 2}, {3, 30}};
    for (const auto& [file, delayMs] : killPoints) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            test::writeFile(client / paths[i], old[i]);

        test::ChildProcess child(command);
        const std::string trigger = "Installing update file " + std::to_string(file) + " of 3";
        for (std::string line = child.line(); !line.empty(); line = child.line()) {
            ASSERT_EQ(line.rfind("ERROR", 0), std::string::npos) << line;
            if (line.rfind(trigger, 0) == 0)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        child.kill();

        for (std::size_t i = 0; i < paths.size(); ++i) {
            const fs::path target = client / paths[i];
            ASSERT_TRUE(fs::exists(target)) << paths[i] << " after a kill at file " << file;
            const std::string content = test::readFile(target);
            EXPECT_TRUE(content == old[i] || content == fresh[i])
                << paths[i] << " is half-written after a kill at file " << file << " + " << delayMs << " ms";
        }

        const Result<std::string> rerun = UpdateWithDetailedProgress(fixture.config, pathToUtf8(client), nullptr);
        ASSERT_TRUE(rerun.ok()) << rerun.error.text();
        const Result<ContentStatus> status = CheckContent(fixture.config, pathToUtf8(client));
        ASSERT_TRUE(status.ok()) << status.error.text();
        EXPECT_TRUE(status.value.UpToDate);
    }
}

} // namespace
} // namespace orvane
