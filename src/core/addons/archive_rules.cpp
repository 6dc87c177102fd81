/*
 * Works out which folders of an archive are 3.3.5a addons, what each is to be called in the game,
 * and where each entry belongs. Entry names go through cleanAddonArchivePath first, because the
 * later path rules split at '/' alone and compare elements as they stand. discoverAddonRoots then
 * reads the TOCs through the caller's reader, parses them, settles a name for each folder and
 * keeps the outermost ones. Its roots are what archiveDestination needs to turn an entry's path
 * into a path below an addon folder. The functions share no changing state, and file content comes
 * in only through the reader.
 */
#include "core/addons/archive_rules.h"

#include "core/addons/catalogue_rules.h"
#include "core/manifest/manifest.h"
#include "core/names/portable_name.h"

#include "base/paths.h"
#include "base/text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace orvane {

namespace {

// The search for the dot starts after the last slash, so a dot in a folder name does not count:
// "My.Addon/readme" has no extension. The result includes the dot and is a view into the path.
std::string_view lastExtension(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// Gives "" for a top-level entry and "" again for "", so a loop that climbs with it must stop by
// itself once the folder is empty.
std::string_view directoryOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view baseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// What the reference scan of folders with several TOCs may read: each file at most (as a TOC; an addon names its
// folder in its small files, not in its data tables), and all files together.
constexpr std::uint64_t referenceFileLimit = addonTocSizeLimit;
// 64 MiB, counted in declared sizes, so at least 64 files of the largest size still scanned (1
// MiB) fit.
constexpr std::uint64_t referenceScanLimit = 64ull << 20;

bool isSlash(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

bool serverAddonFolder(std::string_view folder)
{
    return std::any_of(std::begin(managedAddonFolders), std::end(managedAddonFolders),
                       [folder](std::string_view managed) { return equalsIgnoreAsciiCase(baseName(managed), folder); });
}

bool versionControlAddonEntry(std::string_view cleanedPath)
{
    static constexpr std::array<std::string_view, 17> names = {
        ".bzr",           ".editorconfig", ".git", ".gitattributes", ".github", ".gitignore", ".gitkeep", ".gitlab",
        ".gitlab-ci.yml", ".gitmodules",   ".hg",  ".hgignore",      ".hgtags", ".idea",      ".svn",     ".vs",
        ".vscode"};
    // Compares whole elements, one per turn: "Foo/.git/config" drops "Foo/" and then matches
    // ".git", while "Foo/my.git" never matches.
    while (!cleanedPath.empty()) {
        const std::size_t slash = cleanedPath.find('/');
        const std::string element = asciiLower(cleanedPath.substr(0, slash));
        if (std::find(names.begin(), names.end(), element) != names.end())
            return true;
        cleanedPath.remove_prefix(slash == std::string_view::npos ? cleanedPath.size() : slash + 1);
    }
    return false;
}

std::vector<std::string> referencedAddonNames(std::string_view text)
{
    // Offsets found in the lowered copy are used to cut the name out of the original text, so the
    // copy must keep every byte at its place.
    const std::string lower = asciiLower(text);
    // Past one or more slashes from `at`, or npos when there is none.
    const auto pastSlashes = [&](std::size_t at) {
        const std::size_t from = at;
        while (at < lower.size() && isSlash(lower[at]))
            ++at;
        return at == from ? std::string::npos : at;
    };
    std::vector<std::string> names;
    static constexpr std::string_view interfaceWord = "interface";
    static constexpr std::string_view addonsWord = "addons";
    // The search resumes one byte after each hit, so a hit that leads to no name cannot hide a
    // later one.
    for (std::size_t at = lower.find(interfaceWord); at != std::string::npos; at = lower.find(interfaceWord, at + 1)) {
        std::size_t next = pastSlashes(at + interfaceWord.size());
        if (next == std::string::npos || lower.compare(next, addonsWord.size(), addonsWord) != 0)
            continue;
        const std::size_t nameStart = pastSlashes(next + addonsWord.size());
        if (nameStart == std::string::npos)
            continue;
        std::size_t nameEnd = nameStart;
        // The length bound keeps a hit followed by a long run without a slash, quote or line break
        // from being scanned to the end of the text.
        while (nameEnd < lower.size() && !isSlash(lower[nameEnd]) && lower[nameEnd] != '"' && lower[nameEnd] != '\'' &&
               lower[nameEnd] != '\n' && nameEnd - nameStart <= 120)
            ++nameEnd;
        // A name counts only when a slash closes it: "Interface\AddOns\Foo\icon" yields "Foo", but
        // a string that ends right after "Foo" yields nothing.
        if (nameEnd > nameStart && nameEnd < lower.size() && isSlash(lower[nameEnd]))
            names.emplace_back(text.substr(nameStart, nameEnd - nameStart));
    }
    return names;
}

// Narrows the names in steps and skips a step that would leave none. From "Foo-main", "Foo" and
// "FooBar" with no references, the suffix step drops the first, and "Foo" wins with 3 bytes
// against 6.
std::string preferredAddonName(const std::vector<std::string>& tocNames, const std::vector<std::string>& referenced)
{
    std::vector<std::string> pool;
    for (const std::string& name : tocNames)
        if (containsFold(referenced, name))
            pool.push_back(name);
    if (pool.empty())
        pool = tocNames;
    static constexpr std::array<std::string_view, 5> branchSuffixes = {"-main", "-master", "-develop", "-dev",
                                                                       "-trunk"};
    std::vector<std::string> plain;
    for (const std::string& name : pool) {
        const bool branch = std::any_of(branchSuffixes.begin(), branchSuffixes.end(), [&](std::string_view suffix) {
            // The name must be longer than the suffix, so one that is nothing but "-main" still
            // counts as plain.
            return name.size() > suffix.size() &&
                   equalsIgnoreAsciiCase(std::string_view(name).substr(name.size() - suffix.size()), suffix);
        });
        if (!branch)
            plain.push_back(name);
    }
    if (!plain.empty())
        pool = std::move(plain);
    // Only an empty tocNames gets here with an empty pool; min_element would then return the end
    // iterator, which must not be dereferenced.
    if (pool.empty())
        return {};
    return *std::min_element(pool.begin(), pool.end(),
                             [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
}

Result<std::string> cleanAddonArchivePath(std::string_view entryName)
{
    std::string slashed(entryName);
    // Has to come before the cleaning, so that "..\x" is resolved as a step to the parent folder
    // and not taken for an ordinary name.
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::string cleaned = cleanPosixPath(slashed);
    // Cleaning resolves inner "..", so one that climbs out is left at the front: "a/../../b"
    // becomes "../b". The colon test stops drive letters such as "C:" and NTFS stream names such
    // as "a.lua:x". front() relies on the cleaner giving "." for an empty name.
    if (cleaned == "." || cleaned == ".." || cleaned.front() == '/' || cleaned.rfind("../", 0) == 0 ||
        cleaned.find(':') != std::string::npos)
        return Result<std::string>::failure(Error("addon archive contains unsafe path " + quote(slashed)));
    return {std::move(cleaned), {}};
}

bool unsafeAddonFile(std::string_view cleanedPath)
{
    static constexpr std::array<std::string_view, 9> blocked = {".bat", ".cmd", ".com", ".dll", ".exe",
                                                                ".lnk", ".msi", ".ps1", ".scr"};
    // Only the last extension decides: "readme.txt.exe" is matched as ".exe", and "readme.exe.txt"
    // as ".txt".
    const std::string extension = asciiLower(lastExtension(cleanedPath));
    return std::find(blocked.begin(), blocked.end(), extension) != blocked.end();
}

bool portableAddonPath(std::string_view cleanedPath)
{
    return portablePathFault(cleanedPath) == NameFault::none;
}

std::string foldAddonPath(std::string_view cleanedPath)
{
    return foldCase(cleanedPath);
}

AddonTOC parseAddonTOC(std::string_view text)
{
    // Left in place, the byte order mark would be part of the first line and keep that line from
    // matching a prefix.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    AddonTOC toc;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a final newline the rest of the text is the last line; removing all of it ends
        // the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = trimSpace(line);

        static constexpr std::string_view interfacePrefix = "## interface:";
        static constexpr std::string_view versionPrefix = "## version:";
        static constexpr std::string_view titlePrefix = "## title:";
        if (hasPrefixIgnoringCase(line, interfacePrefix)) {
            std::string_view rest = trimSpace(line.substr(interfacePrefix.size()));
            // Only the stored copy is shortened; the search for 30300 below runs over the whole
            // value.
            toc.Interface = std::string(rest.substr(0, addonTocVersionLength));
            while (!rest.empty()) {
                // Splits at each comma, space or tab and compares whole pieces, so "130300" does
                // not count. "30300, 40000" gives "30300", an empty piece between comma and space,
                // then "40000". The flag is never cleared, so a later Interface line cannot undo
                // it.
                const std::size_t cut = std::min(rest.find_first_of(", \t"), rest.size());
                if (rest.substr(0, cut) == "30300")
                    toc.Declares30300 = true;
                rest.remove_prefix(std::min(cut + 1, rest.size()));
            }
        } else if (hasPrefixIgnoringCase(line, versionPrefix)) {
            toc.Version = std::string(trimSpace(line.substr(versionPrefix.size())).substr(0, addonTocVersionLength));
        } else if (hasPrefixIgnoringCase(line, titlePrefix)) {
            toc.Title = std::string(trimSpace(line.substr(titlePrefix.size())).substr(0, addonTocTitleLength));
        }
    }
    return toc;
}

// Runs in passes: collect the suitable TOCs by folder, gather references for folders with several,
// name each folder, then drop the nested ones and sort. A failing read ends the whole discovery
// with the reader's error.
Result<std::vector<AddonArchiveRoot>> discoverAddonRoots(const std::vector<AddonArchiveEntry>& entries,
                                                         const AddonEntryReader& read,
                                                         const std::string& defaultVersion)
{
    using Outcome = Result<std::vector<AddonArchiveRoot>>;
    // An archive holds up to addonArchiveMaxEntries entries, so every look-up below is by key, not by scanning the
    // roots found so far.
    struct Candidate {
        std::string Name;
        std::string Version;
    };
    std::vector<std::string> rootFolders;                      // in archive order of their first TOC
    std::vector<std::vector<Candidate>> candidates;            // per root folder, in archive order
    std::unordered_map<std::string, std::size_t> rootByFolder; // source folder -> index in rootFolders
    for (const AddonArchiveEntry& entry : entries) {
        // A TOC declared larger than the limit is passed over, not an error; the archive fails
        // only if no other TOC qualifies.
        if (entry.Folder || asciiLower(lastExtension(entry.Cleaned)) != ".toc" || entry.Size > addonTocSizeLimit)
            continue;
        const Result<std::string> text = read(entry, addonTocSizeLimit);
        if (!text.ok())
            return Outcome::failure(text.error);
        const AddonTOC toc = parseAddonTOC(text.value);
        if (!toc.Declares30300)
            continue;
        const std::string_view file = baseName(entry.Cleaned);
        // The extension test above guarantees the four bytes cut off here. A file called just
        // ".toc" leaves an empty name, which safeAddonComponent refuses.
        const std::string name(file.substr(0, file.size() - 4));
        if (!safeAddonComponent(name) || serverAddonFolder(name))
            continue;
        // A folder is known by its exact name, as its files name it: a folder whose name differs only in case is
        // another folder of the archive, and its files belong to it.
        const std::string folder(directoryOf(entry.Cleaned));
        // The index is the folder's place in both rootFolders and candidates, so the two must grow
        // together; referenced uses the same index later.
        const auto [known, added] = rootByFolder.try_emplace(folder, rootFolders.size());
        if (added) {
            rootFolders.push_back(folder);
            candidates.emplace_back();
        }
        candidates[known->second].push_back({name, toc.Version});
    }

    // The names the files of each folder with several TOCs refer to, read within a budget: the archive is a
    // stranger's, and an addon names its own folder in its first files as often as in its last.
    std::vector<std::vector<std::string>> referenced(rootFolders.size());
    const bool anySeveral =
        std::any_of(candidates.begin(), candidates.end(), [](const auto& c) { return c.size() > 1; });
    // With one TOC per folder there is no name to choose, so a budget of zero skips every
    // non-empty file; an empty one finds no owner below.
    std::uint64_t budget = anySeveral ? referenceScanLimit : 0;
    for (const AddonArchiveEntry& entry : entries) {
        const std::string extension = asciiLower(lastExtension(entry.Cleaned));
        // Skipping files larger than the remaining budget also keeps the unsigned subtraction
        // below from wrapping round. A smaller file further on may still fit.
        if (entry.Folder || entry.Size > referenceFileLimit || entry.Size > budget ||
            (extension != ".lua" && extension != ".xml" && extension != ".toc"))
            continue;
        std::optional<std::size_t> owner;
        // Climbs to the nearest enclosing folder with several TOCs, passing over those with one:
        // "A/B/x.lua" tries "A/B", "A" and then "". The look-up comes before the test for empty,
        // so the top level gets its turn.
        for (std::string_view dir = directoryOf(entry.Cleaned);; dir = directoryOf(dir)) {
            if (const auto found = rootByFolder.find(std::string(dir));
                found != rootByFolder.end() && candidates[found->second].size() > 1) {
                owner = found->second;
                break;
            }
            if (dir.empty())
                break;
        }
        if (!owner)
            continue;
        const Result<std::string> text = read(entry, referenceFileLimit);
        if (!text.ok())
            return Outcome::failure(text.error);
        budget -= entry.Size;
        for (std::string& name : referencedAddonNames(text.value))
            referenced[*owner].push_back(std::move(name));
    }

    std::vector<AddonArchiveRoot> roots;
    // Checked before nested folders are dropped, so "Foo/Foo.toc" together with
    // "Foo/Libs/Foo/Foo.toc" is refused as a duplicate.
    std::unordered_set<std::string> targetNames; // folded target names
    for (std::size_t i = 0; i < rootFolders.size(); ++i) {
        std::vector<std::string> names;
        for (const Candidate& c : candidates[i])
            names.push_back(c.Name);
        const std::string name = names.size() == 1 ? names.front() : preferredAddonName(names, referenced[i]);
        // Where two folders would land in one folder of the game (the same target name with full case folding, as
        // Windows compares), the archive is refused.
        if (!targetNames.insert(foldAddonPath(name)).second)
            return Outcome::failure(Error("addon archive contains duplicate target directory " + quote(name)));
        // The chosen TOC's version, else the default; without a default, the first version any of them gives.
        const auto chosen = std::find_if(candidates[i].begin(), candidates[i].end(),
                                         [&](const Candidate& c) { return c.Name == name; });
        // chosen always points at a candidate, because the name was picked from this folder's own
        // candidates.
        std::string version = chosen->Version.empty() ? defaultVersion : chosen->Version;
        for (const Candidate& c : candidates[i])
            if (version.empty())
                version = c.Version;
        roots.push_back({rootFolders[i], name, version});
    }

    // A root lies inside another when the other's folder is the top level or one of its parent folders.
    std::unordered_set<std::string_view> folders;
    // The set holds views into the strings of roots, so roots must not change until the loop below
    // is done.
    for (const AddonArchiveRoot& r : roots)
        folders.insert(r.sourceDir);
    std::vector<AddonArchiveRoot> outermost;
    for (const AddonArchiveRoot& b : roots) {
        const std::string_view dir = b.sourceDir;
        // A top-level root encloses every other one. For the rest, "Foo/Libs/Bar" looks up "Foo"
        // and "Foo/Libs" but never itself, so a folder does not count as nested in itself.
        bool nested = !dir.empty() && folders.count(std::string_view());
        for (std::size_t slash = dir.find('/'); !nested && slash != std::string_view::npos;
             slash = dir.find('/', slash + 1))
            nested = folders.count(dir.substr(0, slash)) > 0;
        if (!nested)
            outermost.push_back(b);
    }
    // No folder left here lies inside another, so the order does not affect which root
    // archiveDestination finds.
    std::stable_sort(outermost.begin(), outermost.end(), [](const AddonArchiveRoot& x, const AddonArchiveRoot& y) {
        return asciiLower(x.targetDir) < asciiLower(y.targetDir);
    });
    if (outermost.empty())
        return Outcome::failure(Error("addon archive does not contain a WoW 3.3.5a TOC (Interface 30300)"));
    return {std::move(outermost), {}};
}

std::optional<AddonDestination> archiveDestination(std::string_view cleanedPath,
                                                   const std::vector<AddonArchiveRoot>& roots)
{
    for (const AddonArchiveRoot& root : roots) {
        if (root.sourceDir.empty())
            return AddonDestination{root, std::string(cleanedPath)};
        if (cleanedPath == root.sourceDir)
            return AddonDestination{root, ""};
        // The slash right after the folder keeps "Foo" from claiming "Foobar/x.lua", and the size
        // test must come first to keep the index in range. Letter case must match exactly. For the
        // root "Foo", "Foo/Libs/a.lua" leaves "Libs/a.lua".
        if (cleanedPath.size() > root.sourceDir.size() && cleanedPath[root.sourceDir.size()] == '/' &&
            cleanedPath.substr(0, root.sourceDir.size()) == root.sourceDir)
            return AddonDestination{root, std::string(cleanedPath.substr(root.sourceDir.size() + 1))};
    }
    return std::nullopt;
}

} // namespace orvane
