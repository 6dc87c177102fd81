#pragma once

// The addons of a client folder as a player sees them: each addon folder's TOC, grouped by the installation that
// brought it, with the launcher's record of what it installed (where from, which version, when, which files).

#include "base/error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// The launcher's record of the addons it installed, in the addon folder (Interface/AddOns).
inline constexpr std::string_view addonRecordName = ".orvane-addons.json";
// Where versions that are not installed wait, relative to the client folder: this and one folder name.
inline constexpr std::string_view addonBackupRoot = ".orvane-backup/addons/";

// One file of an installed addon, as the launcher wrote it: its path below the addon folder ('/' between elements).
struct AddonFileRecord {
    std::string Path;
    std::int64_t Size = 0;
    std::string SHA256;

    bool operator==(const AddonFileRecord&) const = default;
};

// The lines a removal took out of one AddOns.txt, to be put back as they were.
struct AddonSettingsLines {
    std::string Path; // the file, relative to the client folder ('/' between elements)
    // How the file's lines ended ("\r\n" or "\n") and whether its last one did, for a file that is empty by then.
    std::string LineEnd = "\n";
    bool FinalNewline = true;
    // Each line without its line end, with its position among the file's lines before the removal.
    std::vector<std::pair<std::size_t, std::string>> Lines;
    // The file as the removal left it: while it is still so, the lines go back to their positions, else to its end.
    std::string LeftFingerprint;

    bool operator==(const AddonSettingsLines&) const = default;
};

// One version of an addon as installed.
struct AddonVersionRecord {
    std::string Version;
    // What the source called this version when it was installed: a release tag or commit on GitHub, the archive's
    // validator (ETag, else Last-Modified) in the catalogue; empty when the source said nothing.
    std::string Revision;
    std::string InstalledAt; // UTC, "2026-12-16T09:41:00Z"
    std::vector<std::string> Folders;
    std::vector<AddonFileRecord> Files;
    // Where the folders of a version that is not the installed one wait, relative to the client folder ('/'
    // between elements); empty for the installed version.
    std::string Backup;
    // For a removed version: the AddOns.txt lines the removal took out (none when no file had one). Not known for a
    // removal recorded before the launcher kept them.
    std::optional<std::vector<AddonSettingsLines>> RemovedSettings;

    bool operator==(const AddonVersionRecord&) const = default;
};

// One addon the launcher installed.
struct AddonRecord {
    std::string ID; // the catalogue's or GitHub's, as the search gives it
    std::string Name;
    std::string Source; // "Maddons Manager" or "GitHub"
    // The address the addon was found at (the catalogue's archive, the repository's branch archive), where its
    // updates are looked for; empty for an addon installed by hand.
    std::string Origin;
    AddonVersionRecord Installed;
    // The version it replaced, kept in the backup for a roll back; at most one.
    std::optional<AddonVersionRecord> Previous;

    bool operator==(const AddonRecord&) const = default;
};

struct AddonRecords {
    std::vector<AddonRecord> Addons;
    // The file was there but was no record: listed from the TOCs alone, as addons installed by hand.
    bool Damaged = false;
};

// Reads the record of the addon folder. A missing file is an empty record; a file that cannot be read as one is an
// empty record marked Damaged, so nothing of the addons themselves depends on it.
AddonRecords readAddonRecords(const std::filesystem::path& addonFolder);

// Writes the record whole, in one step.
Error writeAddonRecords(const std::filesystem::path& addonFolder, const AddonRecords& records);

// One entry of the installed view: one addon folder, or the folders one installation brought together.
struct InstalledAddon {
    std::string Title;     // the TOC's title without colour codes, else the folder's name
    std::string Version;   // the TOC's
    std::string Interface; // the TOC's interface number
    std::vector<std::string> Folders;
    std::optional<AddonRecord> Record; // none for an addon installed by hand
    bool Removed = false;              // in the backup, waiting to be restored
    // One of the server's own addons (serverAddonFolder), which the launcher's content update keeps: never grouped
    // by the record, and never updated, rolled back or removed from this view.
    bool Server = false;

    bool for335a() const { return Interface == "30300"; }
};

// The addons in the client's addon folder, by title without regard to letter case: every folder holding a TOC of
// its own name (folders starting with a dot are the launcher's and skipped), grouped by the record's entries, and
// the removed addons the record keeps (title and version from the record). The server's own folders are listed
// each on its own, as the server's, whatever the record says.
// Fails when the addon folder cannot be read; a missing one has no addons.
Result<std::vector<InstalledAddon>> listInstalledAddons(const std::filesystem::path& addonFolder);

// The folders of .orvane-backup/addons that the record still needs: previous versions and removed addons. None
// when there is no record to go by (missing or damaged).
std::optional<std::set<std::string>> addonBackupsInUse(const std::filesystem::path& addonFolder);

// A TOC title as the game shows it, without its colour escapes ("|cffRRGGBB", "|r") and texture tags ("|T...|t").
std::string plainAddonTitle(std::string_view title);

} // namespace orvane
