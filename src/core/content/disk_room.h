#pragma once

#include "base/error.h"
#include "core/manifest/manifest.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace orvane {

// Marks an update refused because the game folder's disk cannot hold the files it downloads.
extern const ErrorKind notEnoughSpaceKind;

// What an update still downloads and what the game folder's disk has free for it. A replaced file moves into the
// run's backup on the same disk, so the old copies keep their place and every byte that arrives is taken from the
// free space; bytes that partial files already hold have theirs.
struct DiskRoom {
    std::int64_t ToDownload = 0;
    std::int64_t Free = -1; // below 0 when the disk could not tell

    bool operator==(const DiskRoom&) const = default;
};

// The free space of the disk that holds a folder.
using FreeSpaceQuery = std::function<Result<std::int64_t>(const std::filesystem::path& folder)>;

// The room an update of these outdated files needs in the game folder `root`: their sizes less what their partial
// files hold (a partial file longer than its file counts for nothing: it is started afresh), and the free space the
// query finds there (none known when it fails).
DiskRoom measureDiskRoom(const std::filesystem::path& root, const std::vector<ManifestFile>& outdated,
                         const FreeSpaceQuery& freeSpace);

// Refuses, with notEnoughSpaceKind and both figures, when the free space is known and smaller than what is still to
// download.
Error checkDiskRoom(const DiskRoom& room);

} // namespace orvane
