#pragma once

#include "base/error.h"
#include "core/config/service_config.h"
#include "core/manifest/manifest.h"
#include "core/progress/cancel.h"
#include "core/progress/progress.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A download gathers in a partial file beside its target, named for the digest of the content it will hold, so a
// later try resumes it and a file that changed on the server never mixes with what an older one left. The
// server's validator for those bytes (its ETag or Last-Modified) is kept beside it.
inline constexpr std::string_view partialPrefix = ".orvane-partial-";
inline constexpr std::string_view partialSuffix = ".part";
inline constexpr std::string_view validatorSuffix = ".part-validator";

// The partial file in `folder` for content with this SHA-256 (64 hexadecimal digits in any letter case, named in
// lower case); an empty path, which names no file, for any other text: a digest such as "../x" must not make a name.
[[nodiscard]] std::filesystem::path partialFileFor(const std::filesystem::path& folder, std::string_view sha256);
// The file that keeps the validator of a partial file; empty for an empty path.
[[nodiscard]] std::filesystem::path validatorFileFor(const std::filesystem::path& partial);
// Removes a partial file and its validator; nothing for an empty path.
void removePartial(const std::filesystem::path& partial);

// Fails, naming the file by its label, unless the digest is 64 hexadecimal digits: what every download checks
// before it touches a file, for callers that make folders or look for partial files first.
Error checkDownloadDigest(const std::string& label, std::string_view sha256);

// Marks a failure worth trying again: a time-out or stall, a connection that broke off, an HTTP 5xx answer.
bool isTransientDownloadFailure(const Error& error);

// Counts the bytes that pass through a body reader and reports the running total after every read that carried
// at least one byte.
class ProgressReader {
public:
    explicit ProgressReader(ByteProgress progress) : m_progress(std::move(progress)) {}

    // Passes one piece on to the wrapped sink and counts it.
    Error read(std::string_view chunk, const std::function<Error(std::string_view)>& sink);
    std::int64_t downloaded() const { return m_downloaded; }

private:
    ByteProgress m_progress;
    std::int64_t m_downloaded = 0;
};

// One file to download and verify.
struct DownloadTarget {
    std::string Url;
    std::string SHA256;
    std::int64_t Size = 0;
    std::string Label; // names the file in messages
    std::filesystem::path Partial;
};

// What a download reports while it runs, on its own thread; either may be empty.
struct DownloadEvents {
    // The bytes of the file held so far (kept from earlier tries and received) and the bytes received over the
    // network by this call; after every read, and about once a second while nothing arrives.
    std::function<void(std::int64_t held, std::int64_t received)> Bytes;
    // A transient failure; try `retry` of `retries` follows after a wait.
    std::function<void(int retry, int retries, const Error& cause)> Retrying;
    // The wait before a try: the time left, when it starts and about once a second until it ends.
    std::function<void(std::chrono::milliseconds left)> Waiting;
};

// Downloads one file into target.Partial, resuming what an earlier try kept there (with a range request bound to
// the server's validator), and checks its size and SHA-256. On success the partial file holds exactly the verified
// bytes, flushed to the disk. A target.SHA256 that is not 64 hexadecimal digits fails before any file is touched.
// No request reads more than the rest of the signed size and one byte: a longer body ends it as a size mismatch.
// No byte for config.DownloadStall, or less than config.DownloadFloor on average over its window, ends an attempt;
// transient failures are tried again after each of config.DownloadRetryWaits. A cancel request (a cancelledKind
// error) or a transient failure that outlasts the retries keeps the partial file for a later try; a size or digest
// mismatch or a write failure removes it. A digest mismatch after a resume starts once more from the first byte.
Error downloadVerifiedWithProgress(const ServiceConfig& config, const DownloadTarget& target,
                                   const DownloadEvents& events, const CancelSignal& cancel = {});

struct DownloadedFile {
    ManifestFile File;
    std::filesystem::path Verified; // the partial file, now holding exactly the file's bytes
};

// Downloads the files, in order, one after another, each into its partial file beside its target in the client
// folder; either all arrive verified or the first failure is returned. A digest that is not 64 hexadecimal digits
// fails the batch before anything is made. Reports "Downloading update file i of n: name" with the bytes of the
// batch and, in Transfer and TransferBrief, the size, speed and time left; once no byte has arrived for a quarter
// of config.DownloadStall (5 s at most), and from a transient failure on, why and what follows instead (holdText),
// until bytes arrive again. A cancel request is honoured between and inside files.
Result<std::vector<DownloadedFile>> downloadManifestFilesWithDetailedProgress(const ServiceConfig& config,
                                                                              const std::vector<ManifestFile>& files,
                                                                              const std::filesystem::path& clientRoot,
                                                                              const ProgressCallback& progress,
                                                                              const CancelSignal& cancel = {});

// The last element of a manifest path, whichever separator it uses.
std::string fileNameOf(std::string_view manifestPath);

} // namespace orvane
