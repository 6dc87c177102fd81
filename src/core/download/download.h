#pragma once

#include "base/error.h"
#include "core/config/service_config.h"
#include "core/manifest/manifest.h"
#include "core/progress/cancel.h"
#include "core/progress/progress.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Most bytes read from one download body: one more than the largest size a manifest allows, so an oversized
// body shows up as a size mismatch.
inline constexpr std::int64_t maxDownloadBytes = 104857601;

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

struct DownloadedFile {
    ManifestFile File;
    std::string Bytes;
};

// Downloads one file and checks its size and SHA-256 before returning it. `label` names it in messages. A cancel
// request stops the transfer with a cancelledKind error.
Result<std::string> downloadVerifiedWithProgress(const ServiceConfig& config, const std::string& url,
                                                 const std::string& sha256, std::int64_t size, const std::string& label,
                                                 const ByteProgress& progress, const CancelSignal& cancel = {});

// Downloads every file of the manifest, in order, one after another; either all arrive verified or none is
// returned. A cancel request is honoured between and inside files.
Result<std::vector<DownloadedFile>> downloadManifestFilesWithDetailedProgress(const ServiceConfig& config,
                                                                              const Manifest& manifest,
                                                                              const ProgressCallback& progress,
                                                                              const CancelSignal& cancel = {});

// The last element of a manifest path, whichever separator it uses.
std::string fileNameOf(std::string_view manifestPath);

} // namespace orvane
