/*
 * Runs the client update in a child process, stops it by a kill or a file size limit, and inspects
 * what is left on disk. The server lives in the test process, so its byte counters outlast the
 * child. The fixture publishes three 8 MiB files and builds the child's command line; the tests
 * follow the child's progress line by line. After a kill, the same update runs again inside the
 * test process, and the bytes served are compared with the bytes that were missing.
 */
#include "core/content/content.h"

#include "core/crypto/sha256.h"
#include "core/download/download.h"
#include "core/server_fixture.h"

#include "support/child_process.h"
#include "support/pe_builder.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

namespace orvane {
namespace {

namespace fs = std::filesystem;

class ContentCrashTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;
    test::TempDir dir;
    fs::path client = dir / "client";
    const std::vector<std::string> paths = {"Data/patch-T.mpq", "Interface/AddOns/Orvane/Orvane.blp",
                                            "Interface/AddOns/OrvaneMultiSpecs/Specs.blp"};
    // Both run parallel to `paths`: index i is the same file in all three, and SetUp fills them in
    // that order.
    std::vector<std::string> fresh, old;

    // Large enough files that a kill often lands in the middle of writing one.
    void SetUp() override
    {
        test::writeGameFolder(pathToUtf8(client));
        // The seed is fixed, so the bytes and their digests are the same on every run. The three
        // files differ from each other, which matters because a partial file is found by the
        // digest of its content.
        std::mt19937 random(12340);
        std::vector<std::tuple<std::string, std::string, std::string>> entries;
        for (const std::string& path : paths) {
            std::string bytes(8 << 20, '\0');
            for (char& c : bytes)
                c = static_cast<char>(random());
            fresh.push_back(bytes);
            old.push_back("old " + path);
            // answering() and served() ask for this same route, "/files/" plus the path; the three
            // places have to change together.
            fixture.server.serveFile("/files/" + path, {.body = bytes});
            entries.emplace_back(path, fixture.fileUrl(path), bytes);
        }
        fixture.publishPayload(test::payloadFor(entries));
    }

    std::vector<std::string> command() const
    {
        const fs::path caFile = dir / "ca.pem";
        test::writeFile(caFile, fixture.config.TestTrust.CaPem);
        // The resolve entries follow the four fixed arguments because their number varies. The CA
        // goes over as a file path, and that file lies beside the client folder, so scans of the
        // client do not meet it.
        std::vector<std::string> line = {ORVANE_UPDATE_CHILD, pathToUtf8(client), fixture.config.ManifestBaseUrl,
                                         fixture.config.ManifestPublicKey, pathToUtf8(caFile)};
        for (const std::string& entry : fixture.config.TestTrust.Resolve)
            line.push_back(entry);
        return line;
    }

    void writeOldFiles()
    {
        for (std::size_t i = 0; i < paths.size(); ++i)
            test::writeFile(client / paths[i], old[i]);
    }

    int answering() const
    {
        int total = 0;
        for (const std::string& path : paths)
            total += fixture.server.answering("/files/" + path);
        return total;
    }

    // The counters keep running across kill points, so only the difference between two readings
    // tells what one update fetched.
    std::uint64_t served() const
    {
        std::uint64_t total = 0;
        for (const std::string& path : paths)
            total += fixture.server.bytesServed("/files/" + path);
        return total;
    }
};

// Killed while downloading or while installing, each file is the old one or the new one, never a mix; the next
// update installs the rest and downloads exactly what was not yet on the disk.
TEST_F(ContentCrashTest, AnUpdateKilledAtAnyMomentLeavesWholeFilesAndARerunResumesIt)
{
    const struct {
        std::string trigger; // the progress line after which the kill comes
        int delayMs;
    } killPoints[] = {
        {"Downloading update file 1 of 3: patch-T.mpq @1", 0},
        {"Downloading update file 2 of 3: Orvane.blp @5", 0},
        {"Downloading update file 3 of 3: Specs.blp @8", 3},
        {"Installing update file 1 of 3", 0},
        {"Installing update file 1 of 3", 3},
        {"Installing update file 1 of 3", 15},
        {"Installing update file 2 of 3", 0},
        {"Installing update file 2 of 3", 7},
        {"Installing update file 3 of 3", 2},
        {"Installing update file 3 of 3", 30},
    };
    for (const auto& [trigger, delayMs] : killPoints) {
        SCOPED_TRACE(trigger + " + " + std::to_string(delayMs) + " ms");
        // The previous round's rerun left the client current and its partial files may vary, so
        // each round goes back to three old files and no partials.
        writeOldFiles();
        for (const auto& e : fs::recursive_directory_iterator(client))
            if (pathToUtf8(e.path().filename()).rfind(partialPrefix, 0) == 0)
                fs::remove(e.path());

        test::ChildProcess child(command());
        for (std::string line = child.line(); !line.empty(); line = child.line()) {
            ASSERT_EQ(line.rfind("ERROR", 0), std::string::npos) << line;
            // A "Downloading" trigger has to equal the whole line, while an "Installing" one is
            // only the start of it, since the trigger leaves out what follows the file count.
            if (line == trigger || (trigger.rfind("Installing", 0) == 0 && line.rfind(trigger, 0) == 0))
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        child.kill();

        std::uint64_t missing = 0; // bytes of the outdated files that no partial file holds
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const fs::path target = client / paths[i];
            ASSERT_TRUE(fs::exists(target)) << paths[i];
            const std::string content = test::readFile(target);
            // Compared inside ASSERT_TRUE so that a failure prints the path and not megabytes of
            // random bytes.
            ASSERT_TRUE(content == old[i] || content == fresh[i]) << paths[i] << " is half-written";
            if (content == old[i]) {
                const fs::path partial = partialFileFor(target.parent_path(), sha256Hex(fresh[i]));
                // With file 1 fully held in its partial, 5 MiB of file 2 and nothing of file 3,
                // this adds 0, 3 and 8 MiB: the rerun must fetch 11 MiB. A file already installed
                // adds nothing.
                missing += fresh[i].size() - (fs::exists(partial) ? fs::file_size(partial) : 0);
            }
        }
        if (trigger.rfind("Downloading", 0) == 0) {
            for (std::size_t i = 0; i < paths.size(); ++i)
                EXPECT_EQ(test::readFile(client / paths[i]), old[i]) << "installed before the batch was verified";
        }

        // The killed process's answers end first, so none of their bytes count for the rerun.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls for at most 30 seconds; the assertion after it then fails if an answer is still
        // running, because the baseline taken next would be too low.
        while (answering() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(answering(), 0);
        const std::uint64_t before = served();
        const Result<std::string> rerun = UpdateWithDetailedProgress(fixture.config, pathToUtf8(client), nullptr);
        ASSERT_TRUE(rerun.ok()) << rerun.error.text();
        // Equality cuts both ways: more bytes mean that held data was fetched again, fewer that
        // the rerun did not fetch something the disk lacked.
        EXPECT_EQ(served() - before, missing) << "the rerun downloaded what it already had";
        const Result<ContentStatus> status = CheckContent(fixture.config, pathToUtf8(client));
        ASSERT_TRUE(status.ok()) << status.error.text();
        EXPECT_TRUE(status.value.UpToDate);
    }
}

// A disk that fills while a file arrives: nothing is installed, and the file's partial download goes, giving its
// space back.
TEST_F(ContentCrashTest, ADiskThatFillsMidFileInstallsNothingAndRemovesThePartialFile)
{
    writeOldFiles();
    // 5 MiB is below the 8 MiB of the first file, so writing it fails partway. The variable is set
    // before the child starts and removed afterwards, so that later children do not inherit it.
    test::setEnv("ORVANE_TEST_FILE_LIMIT", std::to_string(std::size_t{5} << 20));
    test::ChildProcess child(command());
    std::string last;
    for (std::string line = child.line(); !line.empty(); line = child.line())
        last = line;
    test::unsetEnv("ORVANE_TEST_FILE_LIMIT");
    EXPECT_EQ(child.wait(), 1);
    // Only the start is compared, since the rest of the line is the reason for the failed write.
    EXPECT_EQ(last.rfind("ERROR download Data/patch-T.mpq: write ", 0), 0u) << last;

    std::vector<std::string> partials;
    for (const auto& e : fs::recursive_directory_iterator(client))
        if (pathToUtf8(e.path().filename()).rfind(partialPrefix, 0) == 0)
            partials.push_back(pathToUtf8(fs::relative(e.path(), client)));
    // The message is evaluated only when the expectation fails, and then the list has a first
    // element, so front() is valid.
    EXPECT_TRUE(partials.empty()) << partials.front();
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(test::readFile(client / paths[i]), old[i]) << paths[i];
}

} // namespace
} // namespace orvane
