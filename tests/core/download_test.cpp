#include "core/download/download.h"

#include "core/crypto/sha256.h"
#include "core/server_fixture.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Bytes where no two stretches are alike, so a piece written twice or left out changes the digest.
std::string patterned(std::size_t size, unsigned seed = 1)
{
    std::string bytes(size, '\0');
    // The seed shifts the sequence: seed 7 gives at index i what seed 1 gives at i + 6. Two
    // results of equal length therefore differ in content, which the resume tests use to fake a
    // changed file.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(((i + seed) * 2654435761u) >> 13);
    return bytes;
}

class DownloadTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so dir has to stay above partial,
    // whose path is built from it.
    test::ServerFixture fixture;
    test::TempDir dir;
    fs::path partial = dir / ".orvane-partial-x.part";
    // One pair per announced retry, its number and the number allowed. It keeps growing across the
    // downloads of a test until the test clears it.
    std::vector<std::pair<int, int>> retries;

    // bytes is what the caller expects, not what the server holds: the digest is computed from it,
    // so passing other content is how a test provokes a mismatch. size is separate for the same
    // reason. Left out, counts is an empty std::function, so many tests also run the downloader
    // without a byte callback.
    Error download(const std::string& url, const std::string& bytes, std::int64_t size,
                   std::function<void(std::int64_t, std::int64_t)> counts = {}, const CancelSignal& cancel = {})
    {
        DownloadEvents events;
        events.Bytes = std::move(counts);
        events.Retrying = [this](int retry, int of, const Error&) { retries.emplace_back(retry, of); };
        return downloadVerifiedWithProgress(fixture.config, {url, sha256Hex(bytes), size, "Data/patch-T.mpq", partial},
                                            events, cancel);
    }

    // The placeholder keeps a missing file apart from an empty one, which reads as "".
    std::string held() const { return fs::exists(partial) ? test::readFile(partial) : std::string("(none)"); }

    // A file served with ranges and validators at /files/<name>: its address.
    std::string serve(const std::string& name, test::ServedFile file)
    {
        fixture.server.serveFile("/files/" + name, std::move(file));
        return fixture.fileUrl(name);
    }
    // Adds up over the requests for a name, so a resumed download shows here whether bytes were
    // sent twice.
    std::uint64_t served(const std::string& name) const { return fixture.server.bytesServed("/files/" + name); }
};

TEST_F(DownloadTest, WritesTheVerifiedBytesToThePartialFileAndCountsThem)
{
    const std::string bytes(300000, 'p');
    const std::string url = fixture.serveFile("patch", bytes);
    std::vector<std::int64_t> counts;
    const Error e = download(url, bytes, 300000, [&](std::int64_t held, std::int64_t) { counts.push_back(held); });
    ASSERT_TRUE(e.ok()) << e.text();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, here 300000
    // characters each, on a failure.
    EXPECT_TRUE(held() == bytes);
    ASSERT_FALSE(counts.empty());
    // Equal neighbours still count as sorted, so a repeated total is allowed while a falling one
    // is not.
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_EQ(counts.back(), 300000);
}

TEST_F(DownloadTest, AFileOfSeveralMegabytesIsWrittenAndHashedWhole)
{
    // Several of the writer's blocks and a part block at the end.
    const std::string bytes = patterned((std::size_t{5} << 20) + 12345);
    const auto size = static_cast<std::int64_t>(bytes.size());
    const std::string url = fixture.serveFile("large", bytes);
    ASSERT_TRUE(download(url, bytes, size).ok());
    EXPECT_TRUE(held() == bytes);

    // Same length but one bit different in the last byte, so the size check passes and the digest
    // has to decide. A digest that left out the final part block would miss it.
    std::string changed = bytes;
    changed[changed.size() - 1] ^= 1;
    // Makes the second download start from nothing rather than from the 5255225 bytes that the
    // first one left.
    fs::remove(partial);
    EXPECT_EQ(download(url, changed, size).text(), "download Data/patch-T.mpq failed SHA-256 verification");
    EXPECT_FALSE(fs::exists(partial));
}

TEST_F(DownloadTest, AnUpperCaseDigestAndAnEmptyFileVerify)
{
    std::string digest = sha256Hex("content");
    // Calls the downloader directly, because the helper would compute its own lower-case digest.
    // std::toupper leaves the digits as they are.
    std::transform(digest.begin(), digest.end(), digest.begin(), [](char c) { return std::toupper(c); });
    EXPECT_TRUE(
        downloadVerifiedWithProgress(fixture.config, {fixture.serveFile("f", "content"), digest, 7, "f", partial}, {})
            .ok());
    EXPECT_EQ(held(), "content");

    fs::remove(partial);
    // Zero bytes still have to produce a file: held() must return "" here and not the placeholder.
    ASSERT_TRUE(download(fixture.serveFile("empty", ""), "", 0).ok());
    EXPECT_EQ(held(), "");
}

TEST_F(DownloadTest, WrongSizesAndDigestsRemoveThePartialFileAndStatusesKeepIt)
{
    const std::string url = fixture.serveFile("patch", "0123456789+");
    // The server holds 11 bytes throughout. Expecting 10 or 12 fails on the size, which is
    // reported ahead of the digest even though that differs as well. "other bytes" is 11
    // characters long and so gets as far as the digest.
    const struct {
        std::string expected;
        std::int64_t size;
        std::string error;
    } cases[] = {
        {"0123456789", 10, "download Data/patch-T.mpq: expected 10 bytes, received 11"},
        {"0123456789+!", 12, "download Data/patch-T.mpq: expected 12 bytes, received 11"},
        {"other bytes", 11, "download Data/patch-T.mpq failed SHA-256 verification"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(download(url, c.expected, c.size).text(), c.error);
        EXPECT_FALSE(fs::exists(partial)) << c.error;
    }
    // A 404 says nothing about the bytes already held, so the five written here must survive it.
    test::writeFile(partial, "01234");
    EXPECT_EQ(download(fixture.fileUrl("missing"), "0123456789", 10).text(),
              "download Data/patch-T.mpq: server returned 404 Not Found");
    EXPECT_EQ(held(), "01234");
    // Covers the four downloads above: wrong sizes, a wrong digest on a fresh download and a 404
    // are final and not worth another try.
    EXPECT_TRUE(retries.empty());
}

TEST_F(DownloadTest, ABodyWithoutALengthEndsOneByteAfterTheSignedSize)
{
    fixture.server.serveChunked("/files/long", {std::string(40000, 'a'), std::string(40000, 'b'), "c"});
    std::int64_t network = 0;
    const auto count = [&](std::int64_t, std::int64_t received) { network = received; };
    EXPECT_EQ(download(fixture.fileUrl("long"), "abc", 3, count).text(),
              "download Data/patch-T.mpq: expected 3 bytes, received 4");
    EXPECT_EQ(network, 4);

    // Beyond the writer's blocks too.
    std::vector<std::string> chunks;
    for (char c = 'a'; c < 'a' + 24; ++c)
        chunks.emplace_back(std::size_t{1} << 17, c);
    fixture.server.serveChunked("/files/longer", chunks);
    EXPECT_EQ(download(fixture.fileUrl("longer"), "abc", 3, count).text(),
              "download Data/patch-T.mpq: expected 3 bytes, received 4");
    EXPECT_EQ(network, 4);
    EXPECT_FALSE(fs::exists(partial));
}

// A server that sends more than the file: each request reads no more than the rest of the signed size and one byte.
TEST_F(DownloadTest, ABodyLongerThanTheSignedSizeEndsItsRequestAtTheByteMore)
{
    const std::string bytes = patterned(300000);
    const std::string longer = bytes + patterned(std::size_t{1} << 20, 3);
    const std::string kept = bytes.substr(0, 100000);
    const struct {
        const char* name;
        std::string kept; // the partial file before the download, with the file's validator
        test::ServedFile file;
        std::int64_t network; // bytes received
    } cases[] = {
        {"longer", "", {.body = longer}, 300001},
        // The range's answer claims to end with the file and goes on: the kept part counts against the size.
        {"longer-resumed", kept, {.body = longer, .claimedSize = bytes.size()}, 200001},
        // Ignoring the range, the server sends the whole file again: the kept part is gone and counts no more.
        {"longer-ignoring-range", kept, {.body = longer, .ignoreRange = true}, 300001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.kept.empty()) {
            test::writeFile(partial, c.kept);
            test::writeFile(validatorFileFor(partial), c.file.etag);
        }
        std::int64_t network = 0;
        EXPECT_EQ(download(serve(c.name, c.file), bytes, 300000,
                           [&](std::int64_t, std::int64_t received) { network = received; })
                      .text(),
                  "download Data/patch-T.mpq: expected 300000 bytes, received 300001");
        EXPECT_EQ(network, c.network);
        EXPECT_EQ(fixture.server.requestCount("/files/" + std::string(c.name)), 1u);
        EXPECT_FALSE(fs::exists(partial));
        EXPECT_TRUE(retries.empty());
    }
}

// A line slower than the floor over a whole window ends its attempt as a stall does, and the retry resumes what came;
// a fast line that dips for less than the window goes on.
TEST_F(DownloadTest, OnlyALineBelowTheFloorForAWholeWindowEndsItsAttempt)
{
    constexpr std::size_t pace = 32 * 1024;
    const struct {
        const char* name;
        std::string bytes;
        test::ServedFile file;
        std::chrono::milliseconds window; // of a floor at 16 KiB/s
        std::size_t requests;
        std::size_t resumedPast; // the retry asks for the rest from beyond this offset
    } cases[] = {
        // Fast, then a crawl far below the floor, whose last part alone would take half a minute.
        {"crawling", patterned(100000 + 4096, 7), {.paceFrom = 100000}, std::chrono::seconds(1), 2, 100000},
        // Fast for longer than the window, then nothing for half of it: the window still averages far above it.
        {"dipping",
         patterned(80 * pace, 5),
         {.paceFrom = 0,
          .pacePiece = pace,
          .paceGap = std::chrono::milliseconds(50),
          .pauseAt = 70 * pace,
          .pauseFor = std::chrono::milliseconds(1500)},
         std::chrono::seconds(3),
         1,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        retries.clear();
        fs::remove(partial);
        fixture.config.DownloadFloor = {16 * 1024, c.window};
        test::ServedFile file = c.file;
        file.body = c.bytes;
        const std::string url = serve(c.name, file);
        const auto size = static_cast<std::int64_t>(c.bytes.size());
        std::int64_t network = 0;
        const Error e = download(url, c.bytes, size, [&](std::int64_t, std::int64_t received) { network = received; });
        ASSERT_TRUE(e.ok()) << e.text();
        EXPECT_TRUE(held() == c.bytes);
        // Nothing came twice.
        EXPECT_EQ(network, size);
        const std::vector<test::RecordedRequest> requests = fixture.server.requestsTo("/files/" + std::string(c.name));
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_EQ(retries.size(), c.requests - 1);
        for (std::size_t i = 1; i < requests.size(); ++i) {
            const std::string range = requests[i].header("Range");
            ASSERT_EQ(range.rfind("bytes=", 0), 0u) << range;
            EXPECT_GT(std::stoull(range.substr(6)), c.resumedPast) << range;
        }
    }
}

TEST_F(DownloadTest, ACrawlEndsTheAttemptAsAStallDoesAndKeepsWhatArrived)
{
    const std::string bytes = patterned(4096);
    fixture.config.DownloadFloor = {16 * 1024, std::chrono::seconds(1)};
    fixture.config.DownloadRetryWaits = {};
    const std::string url = serve("crawl", {.body = bytes, .paceFrom = 0});
    const Error e = download(url, bytes, 4096);
    EXPECT_TRUE(e.is(httpTimeoutKind));
    EXPECT_TRUE(isTransientDownloadFailure(e));
    EXPECT_EQ(e.text(),
              "download Data/patch-T.mpq: get \"" + url + "\": data arrived slower than 16.0 KiB/s for 1 second");
    const std::string kept = held();
    EXPECT_FALSE(kept.empty());
    EXPECT_TRUE(kept == bytes.substr(0, kept.size()));
}

// A digest names the partial file, so only 64 hexadecimal digits may make one.
TEST(PartialFile, IsNamedOnlyByAHexadecimalDigest)
{
    const std::string digest = sha256Hex("content");
    std::string upper = digest;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
    const fs::path folder = "game";
    EXPECT_EQ(partialFileFor(folder, digest), folder / (".orvane-partial-" + digest + ".part"));
    EXPECT_EQ(partialFileFor(folder, upper), partialFileFor(folder, digest));
    EXPECT_EQ(validatorFileFor(partialFileFor(folder, digest)),
              folder / (".orvane-partial-" + digest + ".part-validator"));
    for (const std::string& bad :
         {std::string(), digest.substr(1), digest + "0", "../../../" + digest.substr(9), digest.substr(0, 63) + "g",
          digest.substr(0, 62) + "/x", digest.substr(0, 63) + " "}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(partialFileFor(folder, bad).empty());
    }
    EXPECT_TRUE(validatorFileFor({}).empty());
}

TEST_F(DownloadTest, ADigestThatIsNotHexadecimalFailsBeforeAnyFileIsMade)
{
    const std::string url = fixture.serveFile("patch", "0123456789");
    const std::string bad = "../../../" + sha256Hex("0123456789").substr(9);
    EXPECT_EQ(downloadVerifiedWithProgress(fixture.config, {url, bad, 10, "Data/patch-T.mpq", partial}, {}).text(),
              "download Data/patch-T.mpq: invalid SHA-256 digest \"" + bad + "\"");
    EXPECT_FALSE(fs::exists(partial));

    // In a batch, before the first file's folder is made.
    const std::vector<ManifestFile> files = {{"Data/patch-T.mpq", url, sha256Hex("0123456789"), 10},
                                             {"Interface/AddOns/Orvane/x.lua", url, bad, 10}};
    const auto got = downloadManifestFilesWithDetailedProgress(fixture.config, files, dir.path(), nullptr);
    EXPECT_EQ(got.error.text(), "download Interface/AddOns/Orvane/x.lua: invalid SHA-256 digest \"" + bad + "\"");
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_EQ(fixture.server.requestCount("/files/patch"), 0u);
}

TEST_F(DownloadTest, AStallEndsTheAttemptAndKeepsWhatArrived)
{
    fixture.server.serveStalled("/files/slow", "abc", 10);
    // One second keeps the test short, and it also settles the singular "1 second" in the expected
    // text.
    fixture.config.DownloadStall = std::chrono::seconds(1);
    // With an empty list there is no wait between tries to sit through.
    fixture.config.DownloadRetryWaits = {};
    const Error e = download(fixture.fileUrl("slow"), "abcdefghij", 10);
    EXPECT_TRUE(e.is(httpTimeoutKind));
    EXPECT_TRUE(isTransientDownloadFailure(e));
    EXPECT_EQ(e.text(),
              "download Data/patch-T.mpq: get \"" + fixture.fileUrl("slow") + "\": no data received for 1 second");
    // The three bytes that came before the silence stay on disk for a later resume.
    EXPECT_EQ(held(), "abc");
}

// A line that breaks off, stalls or answers 503 is tried again, resuming where the bytes stopped.
TEST_F(DownloadTest, TransientFailuresAreRetriedAndResumeWhereTheyStopped)
{
    const std::string bytes = patterned(std::size_t{3} << 20);
    const auto size = static_cast<std::int64_t>(bytes.size());
    fixture.config.DownloadStall = std::chrono::seconds(1);
    // Each file breaks off or goes quiet once, and the rest is fetched with one range request. The
    // rows differ in how the server identifies its version of the file: by an etag, by a date or
    // by neither.
    const struct {
        const char* name;
        test::ServedFile file;
        std::size_t ranges; // requests that asked for the rest
    } cases[] = {
        {"dropped", {.body = bytes, .dropAt = 1000000}, 1},
        {"stalled", {.body = bytes, .stallAt = 1500000}, 1},
        {"without-validator", {.body = bytes, .etag = "", .dropAt = 1000000}, 1},
        {"dated", {.body = bytes, .etag = "", .lastModified = "Wed, 16 Dec 2026 08:00:00 GMT", .dropAt = 1000000}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are left over from the previous row. A complete partial file would make the next
        // download succeed without contacting the server.
        retries.clear();
        fs::remove(partial);
        const std::string url = serve(c.name, c.file);
        // The callback's second number counts bytes that came over the network, while the first
        // counts bytes held. It has to end at the full size even though two requests supplied it:
        // 1000000 and then 2145728 for a dropped row.
        std::int64_t network = 0;
        const Error e = download(url, bytes, size, [&](std::int64_t, std::int64_t received) { network = received; });
        ASSERT_TRUE(e.ok()) << e.text();
        EXPECT_TRUE(held() == bytes);
        // Nothing came twice.
        EXPECT_EQ(network, size);
        EXPECT_EQ(served(c.name), static_cast<std::uint64_t>(size));
        const std::vector<test::RecordedRequest> requests = fixture.server.requestsTo("/files/" + std::string(c.name));
        // Asserted because requests[0] is read next and the loop below relies on the count.
        ASSERT_EQ(requests.size(), c.ranges + 1);
        EXPECT_FALSE(requests[0].hasHeader("Range"));
        for (std::size_t i = 1; i < requests.size(); ++i) {
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(requests[i].header("Range").rfind("bytes=", 0), 0u);
            // The etag is preferred and the date stands in when there is none. Sending it as
            // If-Range lets the server answer with the whole file if its version has changed.
            const std::string validator = c.file.etag.empty() ? c.file.lastModified : c.file.etag;
            EXPECT_EQ(requests[i].header("If-Range"), validator);
        }
        ASSERT_EQ(retries.size(), c.ranges);
        // One retry out of three is recorded as the pair 1 and 3.
        EXPECT_EQ(retries.back(), std::make_pair(static_cast<int>(c.ranges), 3));
    }
}

TEST_F(DownloadTest, AServerErrorIsRetriedAndTheLastOneIsReturnedWithThePartialFileKept)
{
    // Answers are given in order, one per request, so the first try meets the 503 and the second
    // gets the file.
    fixture.server.serveSequence("/files/busy", {{503, ""}, {200, "0123456789"}});
    ASSERT_TRUE(download(fixture.fileUrl("busy"), "0123456789", 10).ok());
    EXPECT_EQ(retries, (std::vector<std::pair<int, int>>{{1, 3}}));

    // A server that stays busy: the last answer is returned, and what an earlier try kept stays for the next.
    retries.clear();
    test::writeFile(partial, "01234");
    // The single answer keeps being repeated, so the downloader uses up its tries.
    fixture.server.serveSequence("/files/down", {{503, ""}});
    const Error e = download(fixture.fileUrl("down"), "0123456789", 10);
    EXPECT_EQ(e.text(), "download Data/patch-T.mpq: server returned 503 Service Unavailable");
    EXPECT_TRUE(isTransientDownloadFailure(e));
    EXPECT_EQ(retries.size(), 3u);
    // The first request plus three retries.
    EXPECT_EQ(fixture.server.requestCount("/files/down"), 4u);
    EXPECT_EQ(held(), "01234");
}

// The kept part is only trusted as far as the server's answer and the final digest agree with it.
TEST_F(DownloadTest, AResumeThatCannotContinueStartsOver)
{
    const std::string bytes = patterned(2000000);
    // Same length as the right content, so nothing but the bytes tells the two apart.
    const std::string other = patterned(2000000, 7);
    // servedBytes shows which path was taken. 2000000 means one whole transfer, while the spoiled
    // row first fetches the missing 1500000, fails the digest and then fetches the full 2000000,
    // which makes 3500000.
    const struct {
        const char* name;
        std::string kept;          // the partial file before the download
        std::string keptValidator; // its validator
        test::ServedFile file;
        std::uint64_t servedBytes; // what the server sent in all
    } cases[] = {
        // The server sends the whole file in answer to the range.
        {"ignored", bytes.substr(0, 500000), "\"1\"", {.body = bytes, .ignoreRange = true}, 2000000},
        // The file changed on the server since: its new validator no longer matches.
        {"changed", other.substr(0, 500000), "\"old\"", {.body = bytes, .etag = "\"new\""}, 2000000},
        // No validator, and the kept bytes are not the file's: the digest fails, the second try starts at zero.
        {"spoiled", other.substr(0, 500000), "", {.body = bytes, .etag = ""}, 1500000 + 2000000},
        // A partial file as long as the file but wrong is not resumed at all.
        {"too-long", other + "x", "", {.body = bytes}, 2000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(partial, c.kept);
        // Rows without a validator would otherwise inherit the one written for an earlier row and
        // send it along with bytes it does not belong to.
        fs::remove(validatorFileFor(partial));
        if (!c.keptValidator.empty())
            test::writeFile(validatorFileFor(partial), c.keptValidator);
        const Error e = download(serve(c.name, c.file), bytes, 2000000);
        ASSERT_TRUE(e.ok()) << e.text();
        EXPECT_TRUE(held() == bytes);
        EXPECT_EQ(served(c.name), c.servedBytes);
    }

    // A server whose bytes never match fails after the one fresh start, and nothing of it stays.
    test::writeFile(partial, bytes.substr(0, 500000));
    // Here the kept bytes are right and the server's are wrong, the reverse of the spoiled row.
    // The downloader cannot tell which side is at fault, so it still tries once from zero.
    fs::remove(validatorFileFor(partial));
    EXPECT_EQ(download(serve("wrong", {.body = other, .etag = ""}), bytes, 2000000).text(),
              "download Data/patch-T.mpq failed SHA-256 verification");
    EXPECT_FALSE(fs::exists(partial));
    // One request for the rest and one for the whole file. A digest that fails on a fresh download
    // ends it, otherwise a bad file would be fetched again and again.
    EXPECT_EQ(fixture.server.requestCount("/files/wrong"), 2u);
}

TEST_F(DownloadTest, APartialFileHeldWholeNeedsNoRequest)
{
    // Ten bytes with the right digest are already the whole file. Nothing is served under this
    // name, so a request would also make the download fail.
    test::writeFile(partial, "0123456789");
    ASSERT_TRUE(download(fixture.fileUrl("never-asked"), "0123456789", 10).ok());
    EXPECT_EQ(fixture.server.requestCount("/files/never-asked"), 0u);
}

TEST_F(DownloadTest, ACancelStopsAtOnceAndKeepsThePartialFile)
{
    const std::string bytes = patterned(3000000);
    // The server goes quiet at exactly the count where the callback cancels, so no later bytes can
    // blur how much should be kept.
    const std::string url = serve("held", {.body = bytes, .stallAt = 1000000});
    CancelSignal cancel;
    const Error e = download(
        url, bytes, 3000000,
        [&](std::int64_t held, std::int64_t) {
            // Compared with >= because data arrives in pieces of no fixed size. The request is
            // made from inside the progress callback, so cancelling there has to work.
            if (held >= 1000000)
                cancel.request();
        },
        cancel);
    EXPECT_TRUE(e.is(cancelledKind)) << e.text();
    // A cancel must not be taken for a passing failure and tried again.
    EXPECT_TRUE(retries.empty());
    EXPECT_TRUE(held() == bytes.substr(0, 1000000)) << held().size();
}

TEST_F(DownloadTest, ABatchStopsAtItsFirstFailure)
{
    const std::string one = "first file", three = "third file";
    // The sizes add up to 10 + 1 + 10 = 21, the total that the reports must show from the first
    // one on. The second file is not on the server.
    const std::vector<ManifestFile> files = {
        {"Data/patch-T.mpq", fixture.serveFile("1", one), sha256Hex(one), 10},
        {"Interface/AddOns/Orvane/Orvane.toc", fixture.fileUrl("gone"), sha256Hex("x"), 1},
        {"Interface/AddOns/Orvane/x.lua", fixture.serveFile("3", three), sha256Hex(three), 10}};
    std::vector<UpdateProgress> reports;
    const auto got = downloadManifestFilesWithDetailedProgress(fixture.config, files, dir.path(),
                                                               [&](const UpdateProgress& p) { reports.push_back(p); });
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error.text(), "download Interface/AddOns/Orvane/Orvane.toc: server returned 404 Not Found");
    // A message about file 3 would mean that the batch went on after the failure.
    for (const UpdateProgress& p : reports) {
        EXPECT_TRUE(p.Message == "Downloading update file 1 of 3: patch-T.mpq" ||
                    p.Message == "Downloading update file 2 of 3: Orvane.toc")
            << p.Message;
        EXPECT_EQ(p.TotalBytes, 21);
    }
    EXPECT_EQ(reports.back().Message, "Downloading update file 2 of 3: Orvane.toc");
    // The ten bytes of the first file stay counted, and the failed file adds nothing.
    EXPECT_EQ(reports.back().BytesDownloaded, 10);
    EXPECT_EQ(fixture.server.requestCount("/files/3"), 0u);
}

TEST_F(DownloadTest, ABatchGathersEachFileBesideItsTargetAndReportsTheWholeBatch)
{
    const std::string a(1000, 'a'), b(3000, 'b');
    // The second path uses backslashes, which must lead to the same nested folders as forward
    // slashes.
    const std::vector<ManifestFile> files = {
        {"Data/patch-T.mpq", fixture.serveFile("a", a), sha256Hex(a), 1000},
        {"Interface\\AddOns\\Orvane\\b.lua", fixture.serveFile("b", b), sha256Hex(b), 3000}};
    std::vector<UpdateProgress> reports;
    const auto got = downloadManifestFilesWithDetailedProgress(fixture.config, files, dir.path(),
                                                               [&](const UpdateProgress& p) { reports.push_back(p); });
    ASSERT_TRUE(got.ok()) << got.error.text();
    ASSERT_EQ(got.value.size(), 2u);
    EXPECT_EQ(got.value[1].File, files[1]);
    // The verified file lies in the folder of its target, under a name derived from its digest. It
    // is not yet at the target path itself.
    EXPECT_EQ(got.value[1].Verified, partialFileFor(dir / "Interface" / "AddOns" / "Orvane", sha256Hex(b)));
    EXPECT_EQ(test::readFile(got.value[1].Verified), b);
    EXPECT_EQ(reports.front().Message, "Downloading update file 1 of 2: patch-T.mpq");
    EXPECT_EQ(reports.front().BytesDownloaded, 0);
    // The batch is 4000 bytes, about 0.004 MiB, so even the total rounds to 0.0.
    EXPECT_EQ(reports.front().Transfer, "0.0 of 0.0 MiB");
    EXPECT_EQ(reports.back().Message, "Downloading update file 2 of 2: b.lua");
    EXPECT_EQ(reports.back().BytesDownloaded, 4000);
    // The count runs on across files, from 1000 after the first to 4000 at the end, so it must not
    // fall back when the second file starts.
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].BytesDownloaded, reports[i].BytesDownloaded);
    // No progress callback at all is fine too.
    EXPECT_TRUE(downloadManifestFilesWithDetailedProgress(fixture.config, files, dir.path(), nullptr).ok());
}

TEST_F(DownloadTest, ARetryIsAnnouncedInTheBatchProgress)
{
    fixture.server.serveSequence("/files/busy", {{503, ""}, {200, "0123456789"}});
    const std::vector<ManifestFile> files = {
        {"Data/patch-T.mpq", fixture.fileUrl("busy"), sha256Hex("0123456789"), 10}};
    std::vector<UpdateProgress> reports;
    ASSERT_TRUE(
        downloadManifestFilesWithDetailedProgress(fixture.config, files, dir.path(), [&](const UpdateProgress& p) {
            reports.push_back(p);
        }).ok());
    std::vector<std::string> transfers;
    for (const UpdateProgress& p : reports)
        if (transfers.empty() || transfers.back() != p.Transfer)
            transfers.push_back(p.Transfer);
    // The wait of 10 ms counts as a second; the try that follows says so until its bytes arrive.
    EXPECT_EQ(transfers,
              (std::vector<std::string>{"0.0 of 0.0 MiB", "The server is busy \u00b7 retrying in 1 s (1 of 3)\u2026",
                                        "The server is busy \u00b7 retrying (1 of 3)\u2026", "0.0 of 0.0 MiB"}));
    EXPECT_EQ(reports.back().TransferBrief, "0.0/0.0 MiB");
    for (const UpdateProgress& p : reports) {
        if (p.Transfer.starts_with("The server is busy \u00b7 retrying in")) {
            EXPECT_EQ(p.TransferBrief, "Server busy \u00b7 retry in 1 s (1/3)");
        }
    }
}

// A server that stops sending is said to be silent from a moment on, and stays so through every wait and try
// until bytes arrive again: the figures it had reached never stand frozen on the screen. The waits count down.
TEST_F(DownloadTest, AStalledServerIsShownWaitingUntilItsBytesFlowAgain)
{
    const std::string bytes = patterned(300000);
    fixture.config.DownloadStall = std::chrono::seconds(4); // silent after one second
    fixture.config.DownloadRetryWaits = {std::chrono::milliseconds(1500), std::chrono::milliseconds(1500)};
    const std::string url = serve("stalled", {.body = bytes, .stallAt = 100000});
    const std::vector<ManifestFile> files = {{"Data/patch-T.mpq", url, sha256Hex(bytes), 300000}};
    std::vector<UpdateProgress> reports;
    ASSERT_TRUE(
        downloadManifestFilesWithDetailedProgress(fixture.config, files, dir.path(), [&](const UpdateProgress& p) {
            reports.push_back(p);
        }).ok());

    const auto first = [&](const std::string& text) {
        return std::find_if(reports.begin(), reports.end(),
                            [&](const UpdateProgress& p) { return p.Transfer == text; });
    };
    const auto silent = first("The server is not answering \u00b7 waiting\u2026");
    const auto inTwo = first("The server is not answering \u00b7 retrying in 2 s (1 of 2)\u2026");
    const auto inOne = first("The server is not answering \u00b7 retrying in 1 s (1 of 2)\u2026");
    const auto trying = first("The server is not answering \u00b7 retrying (1 of 2)\u2026");
    ASSERT_NE(silent, reports.end());
    ASSERT_NE(inTwo, reports.end());
    ASSERT_NE(inOne, reports.end());
    ASSERT_NE(trying, reports.end());
    EXPECT_LT(silent, inTwo);
    EXPECT_LT(inTwo, inOne);
    EXPECT_LT(inOne, trying);
    EXPECT_EQ(silent->TransferBrief, "No answer \u00b7 waiting\u2026");
    EXPECT_EQ(inOne->TransferBrief, "No answer \u00b7 retry in 1 s (1/2)");
    // From the first silent report until the resumed bytes, nothing else is shown, and the bar keeps its place.
    auto resumed =
        std::find_if(silent, reports.end(), [](const UpdateProgress& p) { return p.BytesDownloaded > 100000; });
    ASSERT_NE(resumed, reports.end());
    for (auto p = silent; p != resumed; ++p) {
        EXPECT_TRUE(p->Transfer.starts_with("The server is not answering \u00b7 ")) << p->Transfer;
        EXPECT_EQ(p->BytesDownloaded, 100000);
    }
    EXPECT_TRUE(resumed->Transfer.starts_with("0.1 of 0.3 MiB")) << resumed->Transfer;
    EXPECT_EQ(reports.back().Transfer.substr(0, 14), "0.3 of 0.3 MiB");
}

TEST(ProgressReader, CountsOnlyReadsThatCarriedBytes)
{
    std::vector<std::int64_t> totals;
    ProgressReader reader([&](std::int64_t n) { totals.push_back(n); });
    std::string sink;
    const auto collect = [&](std::string_view chunk) {
        sink.append(chunk);
        // A default-constructed Error stands for success.
        return Error();
    };
    EXPECT_TRUE(reader.read("abc", collect).ok());
    EXPECT_TRUE(reader.read("", collect).ok());
    EXPECT_TRUE(reader.read("de", collect).ok());
    // The sink refuses this chunk and its error is passed on, yet the byte still counts as
    // received: the totals go from 5 to 6 while the collected text stays at five characters. The
    // empty read above adds no entry at all.
    EXPECT_EQ(reader.read("f", [](std::string_view) { return Error("broken"); }).text(), "broken");
    EXPECT_EQ(totals, (std::vector<std::int64_t>{3, 5, 6}));
    EXPECT_EQ(reader.downloaded(), 6);
    EXPECT_EQ(sink, "abcde");
}

TEST(FileName, IsTheLastElementWhateverTheSeparator)
{
    EXPECT_EQ(fileNameOf("Data/patch-T.mpq"), "patch-T.mpq");
    EXPECT_EQ(fileNameOf("Interface\\AddOns\\Orvane\\x.lua"), "x.lua");
    EXPECT_EQ(fileNameOf("plain"), "plain");
    // A separator at the end does not yield an empty name; the last element that has text is
    // returned.
    EXPECT_EQ(fileNameOf("Interface/AddOns/Orvane/x.lua/"), "x.lua");
}

} // namespace
} // namespace orvane
