// An addon's TOC file: read on its own, and as the one TOC of an archive whose addon folders are being found.

#include "core/addons/archive_rules.h"
#include "scratch_folder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Parses the input as a TOC, then presents the same text as part of a made-up archive with one
// folder and looks for addon roots there. Both ways must agree: a root is found exactly when the
// parsed TOC declares 30300, and it takes the TOC's version or, where that is empty, the fallback
// passed in.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const AddonTOC toc = parseAddonTOC(text);
    fuzz::expect(toc.Version.size() <= addonTocVersionLength, "a TOC version is at most 80 bytes");

    const std::vector<AddonArchiveEntry> entries = {
        {"Atlas/", "Atlas", true, 0, 0},
        {"Atlas/Atlas.toc", "Atlas/Atlas.toc", false, text.size(), 1},
        {"Atlas/Atlas.lua", "Atlas/Atlas.lua", false, 3, 2},
    };
    // Content is cut at the limit, and the minimum is taken in 64 bits so that a huge limit is not
    // narrowed first. A limit of 2 on the Lua text gives "x=".
    const auto read = [&](const AddonArchiveEntry& entry, std::uint64_t limit) -> Result<std::string> {
        const std::string content = entry.Index == 1 ? text : "x=1";
        return {content.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(limit, content.size()))), {}};
    };
    const Result<std::vector<AddonArchiveRoot>> roots = discoverAddonRoots(entries, read, "1.0");
    fuzz::expect(roots.ok() == toc.Declares30300, "an archive's only TOC decides whether it holds an addon");
    if (roots.ok())
        fuzz::expect(roots.value.size() == 1 && roots.value[0].targetDir == "Atlas" &&
                         roots.value[0].version == (toc.Version.empty() ? "1.0" : toc.Version),
                     "the addon folder carries the TOC's version");
    return 0;
}
