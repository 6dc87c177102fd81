#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The two sources of addons, as Addon::Source names them.
inline constexpr std::string_view catalogueAddonSource = "Maddons Manager";
inline constexpr std::string_view githubAddonSource = "GitHub";

// One addon offered for installation, from the addon catalogue or from GitHub.

struct Addon {
    std::string ID; // "maddons:<file name>" or "github:<owner>/<repository>", lower case
    std::string Name;
    std::string Version; // the addon's as its source tells: GitHub's branch and last update; none from the catalogue
    std::string Source;  // "Maddons Manager" or "GitHub"
    std::string Description;
    std::string ProjectURL;
    std::string DownloadURL;

    bool operator==(const Addon&) const = default;
};

// The hosts addon requests may reach, from the build settings, in lower case: GitHub's REST API, its archive
// (code-load) host, its raw-content host and its release-asset storage host.
std::vector<std::string> builtInTrustedAddonHosts();

// True when the host, lower-cased, is exactly one of the trusted hosts.
bool trustedAddonHost(std::string_view host, const std::vector<std::string>& trusted);

// True when the name can serve as one folder name on Windows: not empty, ".", ".." or over 120 bytes; no final
// dot or space; none of / \ < > : " | ? * or control characters; no reserved device name (con, prn, aux, nul,
// com1-9, lpt1-9) as its stem.
bool safeAddonComponent(std::string_view name);

// True when some value, trimmed, equals `wanted` without regard to letter case.
bool containsFold(const std::vector<std::string>& values, std::string_view wanted);

// The words of a filter or search text: trimmed, lower-cased (ASCII letters) and split at white space.
std::vector<std::string> queryWords(std::string_view query);

// True when the text, lower-cased, contains every word as a substring; no words at all match every text.
bool containsEveryWord(std::string_view text, const std::vector<std::string>& words);

// The addons whose name, description and source contain every word of the query (letter case ignored), in order.
std::vector<Addon> filterAddons(const std::vector<Addon>& addons, std::string_view query);

// Orders a search result: by name without regard to letter case, equal names by source; otherwise stable.
void sortAddons(std::vector<Addon>& addons);

} // namespace orvane
