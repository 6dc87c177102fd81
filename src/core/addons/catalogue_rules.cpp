/*
 * Holds the small text rules for addons: which hosts are accepted, which names can be folders, and
 * how a list is filtered and sorted. builtInTrustedAddonHosts yields the lower-case list that
 * trustedAddonHost needs, and queryWords yields the lower-case words that containsEveryWord needs;
 * filterAddons joins the latter two. Case is folded for ASCII letters only.
 */
#include "core/addons/catalogue_rules.h"

#include "base/text.h"
#include "build_config.h"

#include <algorithm>

namespace orvane {

std::vector<std::string> builtInTrustedAddonHosts()
{
    std::vector<std::string> hosts;
    std::string_view list = build::addonTrustedHosts;
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(';'), list.size());
        if (const std::string_view host = trimSpace(list.substr(0, end)); !host.empty())
            hosts.push_back(asciiLower(host));
        // Skips the separator as well; the clamp covers a last item without one. "A; ;b" gives "a"
        // and "b".
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return hosts;
}

// Only the host is lower-cased here, so an entry of the list with capitals would never match.
bool trustedAddonHost(std::string_view host, const std::vector<std::string>& trusted)
{
    const std::string lower = asciiLower(host);
    return std::find(trusted.begin(), trusted.end(), lower) != trusted.end();
}

bool safeAddonComponent(std::string_view raw)
{
    // Trimming makes a name of blanks count as empty. The early return also ensures that
    // raw.back() below has a character to read.
    const std::string_view name = trimSpace(raw);
    if (name.empty() || name == "." || name == ".." || name.size() > 120)
        return false;
    // Windows drops a final dot or space from a folder name, so a name ending in one would not keep its own name;
    // the check is on the name as given, since trimming would hide the very space it looks for.
    if (raw.back() == '.' || raw.back() == ' ')
        return false;
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters, refusing every non-ASCII name.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos)
            return false;
    }
    const std::size_t dot = name.rfind('.');
    // Device names are matched without their extension and in any case: "AUX.lua" gives "aux".
    const std::string stem = asciiLower(name.substr(0, dot));
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul")
        return false;
    // The length test comes first so that stem[3] exists; "com0" and "com10" pass.
    if (stem.size() == 4 && (stem.rfind("com", 0) == 0 || stem.rfind("lpt", 0) == 0) && stem[3] >= '1' &&
        stem[3] <= '9')
        return false;
    return true;
}

bool containsFold(const std::vector<std::string>& values, std::string_view wanted)
{
    return std::any_of(values.begin(), values.end(),
                       [&](const std::string& v) { return equalsIgnoreAsciiCase(trimSpace(v), wanted); });
}

std::vector<std::string> queryWords(std::string_view query)
{
    const std::string lowered = asciiLower(trimSpace(query));
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < lowered.size()) {
        // Trimming a single character to nothing serves as the white-space test, so splitting and
        // trimming agree on what a space is.
        while (i < lowered.size() && trimSpace(std::string_view(lowered).substr(i, 1)).empty())
            ++i;
        const std::size_t start = i;
        while (i < lowered.size() && !trimSpace(std::string_view(lowered).substr(i, 1)).empty())
            ++i;
        if (i > start)
            words.push_back(lowered.substr(start, i - start));
    }
    return words;
}

// The words must already be lower case, since only the text is lowered here.
bool containsEveryWord(std::string_view text, const std::vector<std::string>& words)
{
    const std::string lowered = asciiLower(text);
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return lowered.find(w) != std::string::npos; });
}

std::vector<Addon> filterAddons(const std::vector<Addon>& addons, std::string_view query)
{
    const std::vector<std::string> words = queryWords(query);
    if (words.empty())
        return addons;
    std::vector<Addon> kept;
    // The joining spaces stop a word from matching across two fields, as a query word holds no
    // white space.
    for (const Addon& a : addons)
        if (containsEveryWord(a.Name + " " + a.Description + " " + a.Source, words))
            kept.push_back(a);
    return kept;
}

void sortAddons(std::vector<Addon>& addons)
{
    std::stable_sort(addons.begin(), addons.end(), [](const Addon& a, const Addon& b) {
        const std::string x = asciiLower(a.Name);
        const std::string y = asciiLower(b.Name);
        if (x == y)
            return a.Source < b.Source;
        return x < y;
    });
}

} // namespace orvane
