// What installing a large addon costs, next to `unzip -q` unpacking the same archive into a fresh folder: an
// archive of 4,000 files and about 50 MiB of content (Lua text that compresses well and textures that do not), made
// here. Our side checks every entry, reads the TOCs, unpacks into a staging folder, verifies every checksum and moves
// the folders into place. Goal: at most 1.5 times unzip's time.

#include "core/addons/archive_install.h"

#include "support/temp_dir.h"
#include "support/zip_builder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

namespace {

using namespace orvane;
namespace fs = std::filesystem;

constexpr int rounds = 3;

double bestSeconds(const std::function<void(const fs::path&)>& work)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        test::TempDir fresh;
        const auto start = std::chrono::steady_clock::now();
        work(fresh.path());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

std::string makeArchive()
{
    std::mt19937 random(12340);
    std::vector<test::ZipEntry> entries;
    for (const char* addon : {"BigUI", "BigUI_Options", "BigUI_Media", "BigUI_Raid"}) {
        const std::string folder = std::string("BigUI-main/") + addon + "/";
        entries.push_back(test::ZipEntry::folder(folder));
        entries.push_back(test::ZipEntry::file(folder + addon + ".toc", "## Interface: 30300\n## Version: 9.9\n"));
        for (int i = 0; i < 999; ++i) {
            const std::string dir = folder + "modules" + std::to_string(i % 25) + "/";
            test::ZipEntry e;
            if (i % 10 == 0) {
                // A texture: 64 KiB of noise, stored the way archivers keep incompressible data.
                e = test::ZipEntry::file(dir + "texture" + std::to_string(i) + ".blp", std::string(64 * 1024, '\0'));
                for (char& c : e.data)
                    c = static_cast<char>(random());
            } else {
                std::string lua;
                while (lua.size() < 8 * 1024)
                    lua += "local value" + std::to_string(random() % 1000) + " = UnitHealth(\"player\") -- " +
                           std::to_string(random()) + "\n";
                e = test::ZipEntry::file(dir + "file" + std::to_string(i) + ".lua", lua);
                e.deflate = true;
            }
            entries.push_back(std::move(e));
        }
    }
    return test::buildZip(entries);
}

} // namespace

int main()
{
    const std::string archive = makeArchive();
    test::TempDir work;
    const fs::path archiveFile = work / "addon.zip";
    test::writeFile(archiveFile, archive);
    std::printf("archive: %.1f MiB\n", static_cast<double>(archive.size()) / (1 << 20));

    const double ours = bestSeconds([&](const fs::path& client) {
        const Result<InstalledAddons> r = installAddonArchive(client.string(), archive, "3.3.5a");
        if (!r.ok()) {
            std::fprintf(stderr, "install failed: %s\n", r.error.text().c_str());
            std::exit(1);
        }
    });
    const double unzip = bestSeconds([&](const fs::path& folder) {
        const std::string command = "unzip -q '" + archiveFile.string() + "' -d '" + folder.string() + "/out'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            std::exit(1);
        }
    });
    const double ratio = ours / unzip;
    std::printf("%-28s %7.3f s   %-10s %7.3f s   ratio %.2f (goal <= 1.5) %s\n", "addon install", ours, "unzip -q",
                unzip, ratio, ratio <= 1.5 ? "ok" : "ABOVE GOAL");
    return 0;
}
