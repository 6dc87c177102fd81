/*
 * Turns the addon record between its JSON file and the structs, and joins that record with the
 * TOCs found on disk to build the list of addons a player sees. Reading goes through versionOf and
 * a check of the folder names, and one bad entry makes the whole record count as damaged. The
 * listing first collects folders with a TOC, then lets the record's entries claim them in order,
 * and what nobody claimed becomes an entry of its own. An addon counts as removed when its
 * installed version has a Backup path, and the listing and the backup query both go by that field.
 */
#include "core/addons/installed.h"

#include "core/addons/archive_rules.h"
#include "core/addons/catalogue_rules.h"
#include "platform/files.h"

#include "base/paths.h"
#include "base/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace orvane {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Optional values are written only when they are set, because versionOf tests for the key and
// keeps the default when it is missing.
Json toJson(const AddonVersionRecord& v)
{
    Json files = Json::array();
    for (const AddonFileRecord& f : v.Files)
        files.push_back({{"path", f.Path}, {"size", f.Size}, {"sha256", f.SHA256}});
    Json out = {{"version", v.Version}, {"installed_at", v.InstalledAt}, {"folders", v.Folders}, {"files", files}};
    if (!v.Revision.empty())
        out["revision"] = v.Revision;
    if (!v.Backup.empty())
        out["backup"] = v.Backup;
    // An empty list is still written as an empty array. It says that the removal found no lines,
    // while a missing key says that the lines are not known, and restoreAddon treats the two
    // differently.
    if (v.RemovedSettings) {
        Json settings = Json::array();
        for (const AddonSettingsLines& file : *v.RemovedSettings) {
            Json lines = Json::array();
            for (const auto& [index, text] : file.Lines)
                lines.push_back({{"index", index}, {"text", text}});
            settings.push_back({{"path", file.Path},
                                {"line_end", file.LineEnd},
                                {"final_newline", file.FinalNewline},
                                {"lines", lines},
                                {"left_fingerprint", file.LeftFingerprint}});
        }
        out["removed_settings"] = std::move(settings);
    }
    return out;
}

// Throws nlohmann's exceptions on anything that is not a record; the caller turns them into a damaged record.
AddonVersionRecord versionOf(const Json& j)
{
    AddonVersionRecord v;
    v.Version = j.at("version").get<std::string>();
    v.InstalledAt = j.at("installed_at").get<std::string>();
    v.Folders = j.at("folders").get<std::vector<std::string>>();
    for (const Json& f : j.at("files"))
        v.Files.push_back(
            {f.at("path").get<std::string>(), f.at("size").get<std::int64_t>(), f.at("sha256").get<std::string>()});
    if (j.contains("revision"))
        v.Revision = j.at("revision").get<std::string>();
    if (j.contains("backup"))
        v.Backup = j.at("backup").get<std::string>();
    // Without the key RemovedSettings stays unset, which makes restoreAddon enable the addon
    // everywhere. With an empty array it is set but empty, and nothing is put back.
    if (j.contains("removed_settings")) {
        std::vector<AddonSettingsLines> settings;
        for (const Json& f : j.at("removed_settings")) {
            AddonSettingsLines file;
            file.Path = f.at("path").get<std::string>();
            // Anything but "\r\n" is read as "\n", so LineEnd has one of these two values whatever
            // the file says.
            file.LineEnd = f.at("line_end").get<std::string>() == "\r\n" ? "\r\n" : "\n";
            file.FinalNewline = f.at("final_newline").get<bool>();
            file.LeftFingerprint = f.at("left_fingerprint").get<std::string>();
            for (const Json& line : f.at("lines"))
                file.Lines.emplace_back(line.at("index").get<std::size_t>(), line.at("text").get<std::string>());
            settings.push_back(std::move(file));
        }
        v.RemovedSettings = std::move(settings);
    }
    return v;
}

// A folder name the record may name: one element, none of the launcher's own dot folders.
bool plainFolderName(const std::string& name)
{
    // The order matters: front() may not be called on an empty string, so the component check has
    // to run first.
    return safeAddonComponent(name) && name.front() != '.';
}

} // namespace

AddonRecords readAddonRecords(const std::filesystem::path& addonFolder)
{
    const Result<std::string> text = platform::readWholeFile(addonFolder / pathFromUtf8(std::string(addonRecordName)));
    AddonRecords records;
    if (!text.ok()) {
        // Only a file that is not there counts as an empty record. Any other read failure is
        // marked Damaged, so that addonBackupsInUse answers "not known" instead of "nothing in
        // use".
        records.Damaged = !text.error.is(platform::fileNotFound);
        return records;
    }
    try {
        const Json doc = Json::parse(text.value);
        for (const Json& a : doc.at("addons")) {
            AddonRecord r;
            r.ID = a.at("id").get<std::string>();
            r.Name = a.at("name").get<std::string>();
            r.Source = a.at("source").get<std::string>();
            if (a.contains("origin"))
                r.Origin = a.at("origin").get<std::string>();
            r.Installed = versionOf(a.at("installed"));
            if (a.contains("previous"))
                r.Previous = versionOf(a.at("previous"));
            // The record only ever names plain folders of the addon folder: anything else is no record of ours.
            const auto named = [](const AddonVersionRecord& v) {
                // rfind with position 0 tests for the prefix only. What follows the prefix has to
                // be a plain folder name too, since the path is later used to move folders.
                const bool backup = v.Backup.empty() || (v.Backup.rfind(addonBackupRoot, 0) == 0 &&
                                                         plainFolderName(v.Backup.substr(addonBackupRoot.size())));
                return backup && !v.Folders.empty() && std::all_of(v.Folders.begin(), v.Folders.end(), plainFolderName);
            };
            // The exception is caught below, so one bad name rejects the whole record and not just
            // its entry.
            if (!named(r.Installed) || (r.Previous && !named(*r.Previous)))
                throw std::invalid_argument("folder name");
            records.Addons.push_back(std::move(r));
        }
    } catch (const std::exception&) {
        // A new value is returned because records may already hold the entries read before the bad
        // one.
        return AddonRecords{{}, true};
    }
    return records;
}

// The file is built from the given records alone, so callers have to pass the full list they read,
// with their change made in it; an entry left out is gone from the file.
Error writeAddonRecords(const std::filesystem::path& addonFolder, const AddonRecords& records)
{
    Json addons = Json::array();
    for (const AddonRecord& r : records.Addons) {
        Json a = {{"id", r.ID}, {"name", r.Name}, {"source", r.Source}, {"installed", toJson(r.Installed)}};
        if (!r.Origin.empty())
            a["origin"] = r.Origin;
        if (r.Previous)
            a["previous"] = toJson(*r.Previous);
        addons.push_back(std::move(a));
    }
    const Json doc = {{"addons", addons}};
    return platform::replaceWholeFile(addonFolder / pathFromUtf8(std::string(addonRecordName)), doc.dump(2) + "\n",
                                      0644);
}

// Works through the title once. Each branch leaves i on the last character of the escape, and the
// loop's own step then moves past it.
std::string plainAddonTitle(std::string_view title)
{
    std::string out;
    for (std::size_t i = 0; i < title.size(); ++i) {
        if (title[i] == '|' && i + 1 < title.size()) {
            const char code = title[i + 1];
            // A colour escape is ten characters long: in "|cffff0000Red|r" i goes from 0 to 9, the
            // loop steps to 10, and "Red" is copied. With fewer than ten characters left it is no
            // escape, so "|cff" comes out unchanged.
            if ((code == 'c' || code == 'C') && i + 10 <= title.size()) {
                i += 9;
                continue;
            }
            if (code == 'r' || code == 'R') {
                ++i;
                continue;
            }
            if (code == 'T') {
                // In "|TIcon|tName" the closing mark is at 6, so i becomes 7 and copying resumes
                // at "N". Without a closing mark the rest of the title is dropped.
                const std::size_t end = title.find("|t", i + 2);
                i = end == std::string_view::npos ? title.size() : end + 1;
                continue;
            }
            // A doubled bar stands for one bar. Skipping both keeps the second from starting an
            // escape: "||r" gives "|r".
            if (code == '|') {
                out += '|';
                ++i;
                continue;
            }
        }
        out += title[i];
    }
    return std::string(trimSpace(out));
}

Result<std::vector<InstalledAddon>> listInstalledAddons(const std::filesystem::path& addonFolder)
{
    using R = Result<std::vector<InstalledAddon>>;
    std::error_code ec;
    // A path that is no directory is treated like a missing folder: no addons and no error.
    if (!fs::is_directory(addonFolder, ec))
        return {{}, {}};

    // Each folder with a TOC of its own name, by its name in lower case.
    struct Found {
        std::string Folder;
        AddonTOC TOC;
    };
    // The lower case keys let a record's folder name match whatever its spelling on disk, while
    // Found keeps the spelling on disk.
    std::map<std::string, Found> folders;
    fs::directory_iterator it(addonFolder, ec);
    if (ec)
        return R::failure(Error::fromSystem("read " + pathToUtf8(addonFolder) + ": " + systemReason(ec), ec));
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return R::failure(Error::fromSystem("read " + pathToUtf8(addonFolder) + ": " + systemReason(ec), ec));
        const std::string name = pathToUtf8(it->path().filename());
        if (name.empty() || name.front() == '.' || !it->is_directory(ec))
            continue;
        // The game finds the TOC whatever its letter case.
        const std::string wanted = asciiLower(name) + ".toc";
        // An error code of its own, so that an unreadable addon folder ends only its own scan and
        // the walk over the other folders goes on.
        std::error_code inner;
        for (fs::directory_iterator file(it->path(), inner), last; !inner && file != last; file.increment(inner)) {
            if (asciiLower(pathToUtf8(file->path().filename())) != wanted)
                continue;
            std::error_code size;
            // A TOC that is too large, or whose size cannot be read, leaves its folder out of the
            // list.
            if (fs::file_size(file->path(), size) > addonTocSizeLimit || size)
                break;
            const Result<std::string> text = platform::readWholeFile(file->path());
            if (text.ok())
                folders[asciiLower(name)] = {name, parseAddonTOC(text.value)};
            break;
        }
    }

    const auto describe = [](InstalledAddon& addon, const Found& first) {
        const std::string title = plainAddonTitle(first.TOC.Title);
        addon.Title = title.empty() ? first.Folder : title;
        addon.Version = first.TOC.Version;
        addon.Interface = first.TOC.Interface;
    };
    std::vector<InstalledAddon> addons;
    // The keys of folders that already belong to an entry. When two records name the same folder,
    // the earlier record gets it.
    std::set<std::string> claimed;
    for (const AddonRecord& record : readAddonRecords(addonFolder).Addons) {
        InstalledAddon addon;
        // A removed addon has its folders in the backup, so no TOC describes it and the record has
        // to. Interface stays empty, which makes for335a() false.
        if (!record.Installed.Backup.empty()) {
            addon.Title = record.Name;
            addon.Version = record.Installed.Version;
            addon.Folders = record.Installed.Folders;
            addon.Record = record;
            addon.Removed = true;
            addons.push_back(std::move(addon));
            continue;
        }
        for (const std::string& folder : record.Installed.Folders) {
            const auto found = folders.find(asciiLower(folder));
            // A server folder is passed over without being claimed, so the loop further down lists
            // it on its own with Server set.
            if (found == folders.end() || claimed.count(found->first) || serverAddonFolder(folder))
                continue;
            // The first of the record's folders that is found gives the title, version and
            // interface for the whole group, so the order of Folders in the record counts.
            if (addon.Folders.empty())
                describe(addon, found->second);
            addon.Folders.push_back(found->second.Folder);
            claimed.insert(found->first);
        }
        // An addon whose folders were all removed by hand is not installed any more.
        if (addon.Folders.empty())
            continue;
        addon.Record = record;
        addons.push_back(std::move(addon));
    }
    for (const auto& [key, found] : folders) {
        // What is left has no record: addons installed by hand and the server's own folders.
        if (claimed.count(key))
            continue;
        InstalledAddon addon;
        describe(addon, found);
        addon.Folders = {found.Folder};
        addon.Server = serverAddonFolder(found.Folder);
        addons.push_back(std::move(addon));
    }
    // Being stable, the sort keeps entries with equal titles in the order they were added: the
    // record's entries first, then the unclaimed folders by name.
    std::stable_sort(addons.begin(), addons.end(), [](const InstalledAddon& a, const InstalledAddon& b) {
        return asciiLower(a.Title) < asciiLower(b.Title);
    });
    return {std::move(addons), {}};
}

std::optional<std::set<std::string>> addonBackupsInUse(const std::filesystem::path& addonFolder)
{
    std::error_code ec;
    const AddonRecords records = readAddonRecords(addonFolder);
    // A missing file reads as an empty, undamaged record, so its existence is checked separately.
    // Otherwise the answer would be an empty set, which says that no backup is needed.
    if (records.Damaged || !fs::exists(addonFolder / pathFromUtf8(std::string(addonRecordName)), ec))
        return std::nullopt;
    std::set<std::string> used;
    for (const AddonRecord& record : records.Addons) {
        // A removed addon has its backup in Installed and a replaced version has it in Previous;
        // one record can need both.
        for (const AddonVersionRecord* version : {&record.Installed, record.Previous ? &*record.Previous : nullptr}) {
            // Cutting off the prefix works because readAddonRecords accepts no Backup without it:
            // ".orvane-backup/addons/x" gives "x".
            if (version && !version->Backup.empty())
                used.insert(version->Backup.substr(addonBackupRoot.size()));
        }
    }
    return used;
}

} // namespace orvane
