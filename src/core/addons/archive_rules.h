#pragma once

// The rules an addon archive must pass before anything of it reaches the disk. The archive comes from a stranger:
// every entry name is checked so that no entry can land outside the addon's own folder on any system.

#include "base/error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr std::uint64_t addonArchiveDownloadLimit = 256ull << 20;
inline constexpr std::size_t addonArchiveMaxEntries = 10000;
inline constexpr std::uint64_t addonArchiveExpandedLimit = 512ull << 20;
inline constexpr std::uint64_t addonTocSizeLimit = 1ull << 20;
inline constexpr std::size_t addonTocVersionLength = 80;
inline constexpr std::size_t addonTocTitleLength = 200;

// Whether an addon folder is one of the server's own (the last elements of managedAddonFolders), whatever its letter
// case: the launcher's content update keeps them, so an archive never installs one and nothing else changes one.
bool serverAddonFolder(std::string_view folder);

// The entry name with backslashes made slashes, cleaned lexically ("a//b/./c/../d/" is "a/b/d", "" is "."). Fails
// with "addon archive contains unsafe path %q" when the result is "." or "..", starts with "/" or "../", or holds
// a colon anywhere.
Result<std::string> cleanAddonArchivePath(std::string_view entryName);

// True when the last extension of the cleaned path is one Windows would run (.exe, .dll, .bat, ...), in any case.
bool unsafeAddonFile(std::string_view cleanedPath);

// False when an element of the cleaned path would not name the file it spells on Windows (portablePathFault: a
// device name, a final dot or space, an 8.3 short name, a character Windows refuses, text that is not UTF-8). Such
// an element could name a device or another file, so the whole archive is refused.
bool portableAddonPath(std::string_view cleanedPath);

// A cleaned path folded for comparison the way Windows compares file names: letter case ignored, by Unicode's
// simple case folding (foldCase).
std::string foldAddonPath(std::string_view cleanedPath);

// True when an element of the cleaned path is a version-control or editor file or folder (.git, .github,
// .gitignore, .gitattributes, .gitmodules, .gitkeep, .gitlab, .gitlab-ci.yml, .svn, .hg, .hgignore, .hgtags,
// .bzr, .idea, .vscode, .vs, .editorconfig; in any case): a repository's, never the addon's, so never installed.
bool versionControlAddonEntry(std::string_view cleanedPath);

// The addon folder names that the text refers to as "Interface\AddOns\<name>\" (either slash, doubled as in a
// Lua string or not, in any case), in order of appearance, as written.
std::vector<std::string> referencedAddonNames(std::string_view text);

// The name to install a folder holding several TOCs as, from their names in archive order: one the addon's own
// files refer to (`referenced`, in any case), else one without a branch suffix (-main, -master, -develop, -dev,
// -trunk), the shortest of those that remain (the first of equal length).
std::string preferredAddonName(const std::vector<std::string>& tocNames, const std::vector<std::string>& referenced);

struct AddonTOC {
    bool Declares30300 = false;
    std::string Version;   // the last "## Version:" value, at most 80 bytes
    std::string Interface; // the last "## Interface:" value, at most 80 bytes
    std::string Title;     // the last "## Title:" value, at most 200 bytes, as written (with its colour codes)
};

// Reads the "## Interface:", "## Version:" and "## Title:" lines of a TOC file (a leading byte order mark and CR
// LF endings are accepted).
AddonTOC parseAddonTOC(std::string_view text);

// One addon folder found in an archive.
struct AddonArchiveRoot {
    std::string sourceDir; // folder of its TOC inside the archive, "" at the top level
    std::string targetDir; // the TOC's name without ".toc": the folder it is installed as
    std::string version;   // the TOC's version, or the default version

    bool operator==(const AddonArchiveRoot&) const = default;
};

// One archive entry as the rules see it.
struct AddonArchiveEntry {
    std::string Name;       // raw name, as stored
    std::string Cleaned;    // cleanAddonArchivePath of Name
    bool Folder = false;    //
    std::uint64_t Size = 0; // declared uncompressed size
    std::size_t Index = 0;  // position in the archive, for the reader
};

// Reads an entry's content, at most `limit` bytes (the reader's own errors pass through).
using AddonEntryReader = std::function<Result<std::string>(const AddonArchiveEntry& entry, std::uint64_t limit)>;

// The addon folders of an archive: each folder holding a TOC that declares interface 30300 and carries a safe,
// unreserved name, without the folders that lie inside another one, sorted by name in lower case. A folder with
// several such TOCs is named by preferredAddonName, from the .lua, .xml and .toc files below it. Fails with
// "addon archive contains duplicate target directory %q" for two folders of the same name and with "addon archive
// does not contain a WoW 3.3.5a TOC (Interface 30300)" when none is left.
Result<std::vector<AddonArchiveRoot>> discoverAddonRoots(const std::vector<AddonArchiveEntry>& entries,
                                                         const AddonEntryReader& read,
                                                         const std::string& defaultVersion);

struct AddonDestination {
    AddonArchiveRoot root;
    std::string remaining; // the path below the root's folder, "" for the folder itself
};

// The first root (in the given order) whose folder holds the cleaned path; none when the entry lies outside every
// addon folder.
std::optional<AddonDestination> archiveDestination(std::string_view cleanedPath,
                                                   const std::vector<AddonArchiveRoot>& roots);

} // namespace orvane
