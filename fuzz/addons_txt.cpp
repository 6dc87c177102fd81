// A character's AddOns.txt as an addon install rewrites it.

#include "core/addons/enable.h"
#include "core/gamefiles/line_edit.h"
#include "scratch_folder.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    namespace fs = std::filesystem;
    static const fs::path file = fuzz::scratchFolder() / "AddOns.txt";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fuzz::expect(!enableAddonInFile(file.string(), "Atlas"), "the addon is enabled");
    std::ifstream in(file, std::ios::binary);
    const std::string written(std::istreambuf_iterator<char>(in), {});
    fuzz::expect(replaceOrAppendLine(written, "atlas:", "Atlas: enabled") == written,
                 "enabling the addon again changes nothing");
    fuzz::expect(("\r\n" + written + "\r\n").find("\r\nAtlas: enabled\r\n") != std::string::npos,
                 "the addon's line stands on a line of its own");
    return 0;
}
