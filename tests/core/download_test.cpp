#include "core/download/download.h"

#include "core/crypto/sha256.h"
#include "core/server_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace orvane {
namespace {

class DownloadTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;

    Result<std::string> download(const std::string& url, const std::string& bytes, std::int64_t size,
                                 const ByteProgress& progress = {})
    {
        return downloadVerifiedWithProgress(fixture.config, url, sha256Hex(bytes), size, "Data/patch-T.mpq", progress);
    }
};

TEST_F(DownloadTest, ReturnsVerifiedBytesAndCountsThem)
{
    const std::string bytes(300000, 'p');
    const std::string url = fixture.serveFile("patch", bytes);
    std::vector<std::int64_t> counts;
    const Result<std::string> got = download(url, bytes, 300000, [&](std::int64_t n) { counts.push_back(n); });
    ASSERT_TRUE(got.ok()) << got.error.text();
    EXPECT_EQ(got.value, bytes);
    ASSERT_FALSE(counts.empty());
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_EQ(counts.back(), 300000);
}

TEST_F(DownloadTest, AFileOfSeveralMegabytesIsHashedWhole)
{
    // Several of the hasher's batches and a part batch at the end; no two stretches alike, so a piece hashed twice
    // or left out changes the digest.
    std::string bytes((std::size_t{5} << 20) + 12345, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    const auto size = static_cast<std::int64_t>(bytes.size());
    const std::string url = fixture.serveFile("large", bytes);
    std::int64_t last = 0;
    const Result<std::string> got = download(url, bytes, size, [&](std::int64_t n) { last = n; });
    ASSERT_TRUE(got.ok()) << got.error.text();
    EXPECT_TRUE(got.value == bytes);
    EXPECT_EQ(last, size);

    std::string changed = bytes;
    changed[changed.size() - 1] ^= 1;
    EXPECT_EQ(download(url, changed, size).error.text(), "download Data/patch-T.mpq failed SHA-256 verification");
}

TEST_F(DownloadTest, AnUpperCaseDigestMatches)
{
    const std::string bytes = "content";
    std::string digest = sha256Hex(bytes);
    std::transform(digest.begin(), digest.end(), digest.begin(), [](char c) { return std::toupper(c); });
    const Result<std::string> got =
        downloadVerifiedWithProgress(fixture.config, fixture.serveFile("f", bytes), digest, 7, "f", nullptr);
    EXPECT_TRUE(got.ok()) << got.error.text();
}

TEST_F(DownloadTest, AnEmptyFileDownloadsAsEmpty)
{
    const Result<std::string> got = download(fixture.serveFile("empty", ""), "", 0);
    ASSERT_TRUE(got.ok()) << got.error.text();
    EXPECT_EQ(got.value, "");
}

TEST_F(DownloadTest, RejectsWrongSizesDigestsAndStatuses)
{
    const std::string url = fixture.serveFile("patch", "0123456789+");
    EXPECT_EQ(download(url, "0123456789", 10).error.text(),
              "download Data/patch-T.mpq: expected 10 bytes, received 11");
    EXPECT_EQ(download(url, "0123456789+!", 12).error.text(),
              "download Data/patch-T.mpq: expected 12 bytes, received 11");
    EXPECT_EQ(download(url, "other bytes", 11).error.text(), "download Data/patch-T.mpq failed SHA-256 verification");
    EXPECT_EQ(download(fixture.fileUrl("missing"), "", 0).error.text(),
              "download Data/patch-T.mpq: server returned 404 Not Found");
}

TEST_F(DownloadTest, ABodyFarLongerThanAnnouncedIsCountedWhole)
{
    // No length announced, and far more than the manifest's size: the buffer grows while it is being hashed.
    fixture.server.serveChunked("/files/long", {std::string(40000, 'a'), std::string(40000, 'b'), "c"});
    EXPECT_EQ(download(fixture.fileUrl("long"), "abc", 3).error.text(),
              "download Data/patch-T.mpq: expected 3 bytes, received 80001");
}

TEST_F(DownloadTest, ABodyOfSeveralMegabytesBeyondTheAnnouncedSizeIsCountedWhole)
{
    // The buffer outgrows its reservation while earlier batches are being hashed.
    std::vector<std::string> chunks;
    for (char c = 'a'; c < 'a' + 24; ++c)
        chunks.emplace_back(std::size_t{1} << 17, c);
    fixture.server.serveChunked("/files/longer", chunks);
    EXPECT_EQ(download(fixture.fileUrl("longer"), "abc", 3).error.text(),
              "download Data/patch-T.mpq: expected 3 bytes, received 3145728");
}

TEST_F(DownloadTest, AStalledBodyFailsWithTheTransportError)
{
    fixture.server.serveStalled("/files/slow", "abc", 10);
    fixture.config.DownloadTimeout = std::chrono::milliseconds(300);
    const Result<std::string> got = download(fixture.fileUrl("slow"), "abcdefghij", 10);
    ASSERT_FALSE(got.ok());
    EXPECT_TRUE(got.error.is(httpTimeoutKind));
    EXPECT_EQ(got.error.text(),
              "download Data/patch-T.mpq: get \"" + fixture.fileUrl("slow") + "\": time limit exceeded");
}

TEST_F(DownloadTest, ABatchStopsAtItsFirstFailure)
{
    const std::string one = "first file", three = "third file";
    Manifest m;
    m.Version = "1";
    m.Files = {{"Data/patch-T.mpq", fixture.serveFile("1", one), sha256Hex(one), 10},
               {"Interface/AddOns/Orvane/Orvane.toc", fixture.fileUrl("gone"), sha256Hex("x"), 1},
               {"Interface/AddOns/Orvane/x.lua", fixture.serveFile("3", three), sha256Hex(three), 10}};
    std::vector<UpdateProgress> reports;
    const auto got = downloadManifestFilesWithDetailedProgress(fixture.config, m,
                                                               [&](const UpdateProgress& p) { reports.push_back(p); });
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error.text(), "download Interface/AddOns/Orvane/Orvane.toc: server returned 404 Not Found");
    for (const UpdateProgress& p : reports) {
        EXPECT_TRUE(p.Message == "Downloading update file 1 of 3: patch-T.mpq" ||
                    p.Message == "Downloading update file 2 of 3: Orvane.toc")
            << p.Message;
        EXPECT_EQ(p.TotalBytes, 21);
    }
    EXPECT_EQ(reports.back().Message, "Downloading update file 2 of 3: Orvane.toc");
    EXPECT_EQ(reports.back().BytesDownloaded, 10);
    EXPECT_EQ(fixture.server.requestCount("/files/3"), 0u);
}

TEST_F(DownloadTest, ABatchReportsBytesOfTheWholeBatch)
{
    const std::string a(1000, 'a'), b(3000, 'b');
    Manifest m;
    m.Files = {{"Data/patch-T.mpq", fixture.serveFile("a", a), sha256Hex(a), 1000},
               {"Interface\\AddOns\\Orvane\\b.lua", fixture.serveFile("b", b), sha256Hex(b), 3000}};
    std::vector<UpdateProgress> reports;
    const auto got = downloadManifestFilesWithDetailedProgress(fixture.config, m,
                                                               [&](const UpdateProgress& p) { reports.push_back(p); });
    ASSERT_TRUE(got.ok()) << got.error.text();
    ASSERT_EQ(got.value.size(), 2u);
    EXPECT_EQ(got.value[1].Bytes, b);
    EXPECT_EQ(got.value[1].File, m.Files[1]);
    EXPECT_EQ(reports.front().Message, "Downloading update file 1 of 2: patch-T.mpq");
    EXPECT_EQ(reports.front().BytesDownloaded, 0);
    EXPECT_EQ(reports.back().Message, "Downloading update file 2 of 2: b.lua");
    EXPECT_EQ(reports.back().BytesDownloaded, 4000);
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].BytesDownloaded, reports[i].BytesDownloaded);
    // No progress callback at all is fine too.
    EXPECT_TRUE(downloadManifestFilesWithDetailedProgress(fixture.config, m, nullptr).ok());
}

TEST(ProgressReader, CountsOnlyReadsThatCarriedBytes)
{
    std::vector<std::int64_t> totals;
    ProgressReader reader([&](std::int64_t n) { totals.push_back(n); });
    std::string sink;
    const auto collect = [&](std::string_view chunk) {
        sink.append(chunk);
        return Error();
    };
    EXPECT_TRUE(reader.read("abc", collect).ok());
    EXPECT_TRUE(reader.read("", collect).ok());
    EXPECT_TRUE(reader.read("de", collect).ok());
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
    EXPECT_EQ(fileNameOf("Interface/AddOns/Orvane/x.lua/"), "x.lua");
}

} // namespace
} // namespace orvane
