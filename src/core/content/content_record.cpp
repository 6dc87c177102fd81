/*
 * Keeps a JSON list of path, digest and size for the installed files at the root of the game
 * folder. Writing and reading both pass paths through contentRecordKey, so a lookup matches
 * whichever separator the manifest used. Reading is all or nothing: a file that cannot be read or
 * parsed gives an empty record, not an error.
 */
#include "core/content/content_record.h"

#include "base/paths.h"
#include "base/text.h"
#include "core/install/install.h"
#include "core/json/json_fields.h"
#include "platform/files.h"

#include <algorithm>
#include <filesystem>

namespace orvane {

namespace fs = std::filesystem;

namespace {

fs::path recordPath(const std::string& clientRoot)
{
    return pathFromUtf8(clientRoot) / pathFromUtf8(contentRecordName);
}

} // namespace

std::string contentRecordKey(std::string_view manifestPath)
{
    // "Interface\AddOns\x.toc" becomes "Interface/AddOns/x.toc"; letter case stays, so paths that
    // differ in case are separate keys.
    std::string key(manifestPath);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

ContentRecord readContentRecord(const std::string& clientRoot)
{
    const Result<std::string> text = platform::readWholeFile(recordPath(clientRoot));
    if (!text.ok())
        return {};
    const Result<json::Value> document = json::parse(text.value);
    if (!document.ok() || json::expectObject(document.value, "record").failed())
        return {};
    const json::Value& files = document.value.contains("files") ? document.value["files"] : json::Value();
    if (json::expectArray(files, "files").failed())
        return {};
    ContentRecord record;
    for (const json::Value& entry : files) {
        std::string path;
        RecordedFile file;
        // One entry without a usable path, digest or size discards those already read too, so a
        // caller never works from half a record.
        if (json::expectObject(entry, "file").failed() || !entry.contains("path") ||
            json::readString(entry["path"], "path", path).failed() ||
            json::readString(entry.value("sha256", json::Value()), "sha256", file.SHA256).failed() ||
            json::readInt64(entry.value("size", json::Value()), "size", file.Size).failed() || file.SHA256.empty())
            return {};
        // Two entries whose paths differ only in their separators share a key, and the later one
        // wins.
        record[contentRecordKey(path)] = std::move(file);
    }
    return record;
}

Error writeContentRecord(const std::string& clientRoot, const std::vector<ManifestFile>& files)
{
    json::Value list = json::Value::array();
    for (const ManifestFile& file : files)
        list.push_back(
            {{"path", contentRecordKey(file.Path)}, {"sha256", asciiLower(file.SHA256)}, {"size", file.Size}});
    const json::Value document = {{"files", std::move(list)}};
    return writeAtomic(pathToUtf8(recordPath(clientRoot)), document.dump(2) + "\n");
}

} // namespace orvane
