#pragma once

#include "core/manifest/manifest.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The record of what the last whole content installation left in the game folder, at its root.
inline constexpr std::string_view contentRecordName = ".orvane-content.json";

struct RecordedFile {
    std::string SHA256;
    std::int64_t Size = 0;
};

// Each managed file the launcher last installed or verified, by its manifest path with "/" separators.
using ContentRecord = std::map<std::string, RecordedFile>;

// The manifest path as the record keys it.
std::string contentRecordKey(std::string_view manifestPath);

// The record in the game folder; a missing or damaged one is empty, so that nothing is known about any file.
ContentRecord readContentRecord(const std::string& clientRoot);

// Records the manifest's files as the game folder's content, replacing the record in one step.
Error writeContentRecord(const std::string& clientRoot, const std::vector<ManifestFile>& files);

} // namespace orvane
