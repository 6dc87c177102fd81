// A character's AddOns.txt as an addon install rewrites it.

#include "core/addons/enable.h"
#include "core/gamefiles/line_edit.h"
#include "platform/files.h"
#include "scratch_folder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Writes the input to a scratch file, enables Atlas in it and checks the text that results. The
// path is shared by all runs in the process, so each run first replaces the content the last one
// left.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    namespace fs = std::filesystem;
    static const fs::path file = fuzz::scratchFolder() / "AddOns.txt";
    fuzz::expect(platform::writeWholeFile(file, std::string_view(reinterpret_cast<const char*>(data), size), 0600).ok(),
                 "AddOns.txt is written");
    fuzz::expect(enableAddonInFile(file.string(), "Atlas").ok(), "the addon is enabled");
    const std::string written = platform::readWholeFile(file).value;
    fuzz::expect(replaceOrAppendLine(written, "atlas:", "Atlas: enabled") == written,
                 "enabling the addon again changes nothing");
    // The added line breaks let one search also match a first or last line, while "xAtlas:
    // enabled" still does not match.
    fuzz::expect(("\r\n" + written + "\r\n").find("\r\nAtlas: enabled\r\n") != std::string::npos,
                 "the addon's line stands on a line of its own");
    return 0;
}
