/*
 * Works out how many bytes an update has yet to fetch and sets them against the free space of the
 * disk. The measuring step never fails: what it cannot find out stays at its default, and the
 * check then lets the update go on.
 */
#include "core/content/disk_room.h"

#include "core/download/download.h"
#include "core/progress/transfer.h"
#include "platform/local_paths.h"

#include <system_error>

namespace orvane {

namespace fs = std::filesystem;

const ErrorKind notEnoughSpaceKind{"not enough disk space"};

DiskRoom measureDiskRoom(const fs::path& root, const std::vector<ManifestFile>& outdated,
                         const FreeSpaceQuery& freeSpace)
{
    DiskRoom room;
    for (const ManifestFile& file : outdated) {
        std::int64_t held = 0;
        const fs::path partial = partialFileFor(platform::resolveGamePath(root, file.Path).parent_path(), file.SHA256);
        std::error_code ec;
        if (!partial.empty() && fs::is_regular_file(partial, ec)) {
            const std::uintmax_t size = fs::file_size(partial, ec);
            // For a file of 100 bytes, a partial of 40 leaves 60 to download; one of 120 counts as
            // 0 held, so all 100 are added.
            if (!ec && size <= static_cast<std::uintmax_t>(file.Size))
                held = static_cast<std::int64_t>(size);
        }
        room.ToDownload += file.Size - held;
    }
    // Calling an empty std::function would throw.
    if (freeSpace) {
        const Result<std::int64_t> free = freeSpace(root);
        if (free.ok())
            room.Free = free.value;
    }
    return room;
}

Error checkDiskRoom(const DiskRoom& room)
{
    // The unknown value, -1, is tested first: compared as a figure, it would refuse even a
    // download of 0 bytes.
    if (room.Free < 0 || room.ToDownload <= room.Free)
        return {};
    return Error("not enough disk space: " + sizeText(room.ToDownload) + " to download, " + sizeText(room.Free) +
                     " free in the game folder",
                 &notEnoughSpaceKind);
}

} // namespace orvane
