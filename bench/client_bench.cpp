// What validating a game folder and saving the settings cost. The game client's executable is about 7.5 MB with
// its resources at the end, so the version read must not depend on the file's size.
#include "core/client/validate.h"
#include "core/settings/settings.h"
#include "platform/version.h"

#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace orvane;

// A client folder whose Wow.exe is padded to the given size in front of its headers' reach.
struct ClientFolder {
    test::TempDir dir;

    explicit ClientFolder(std::size_t padding)
    {
        test::PeImageOptions options;
        options.version = {3, 3, 5, 12340};
        std::vector<unsigned char> bytes = test::buildPeImage(options).bytes;
        std::filesystem::create_directories(dir / "Data");
        test::writeImageFile(pathToUtf8(dir / "Wow.exe"), bytes);
        // Trailing data (an overlay) makes the file large without moving any structure.
        std::ofstream out(dir / "Wow.exe", std::ios::binary | std::ios::app);
        const std::string chunk(1 << 20, '\0');
        for (std::size_t written = 0; written < padding; written += chunk.size())
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
};

void executableVersionBySize(benchmark::State& state)
{
    ClientFolder client(static_cast<std::size_t>(state.range(0)) << 20);
    const std::string exe = pathToUtf8(client.dir / "Wow.exe");
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::executableVersion(exe));
}
BENCHMARK(executableVersionBySize)->Arg(0)->Arg(8)->Arg(64);

void validateClient(benchmark::State& state)
{
    ClientFolder client(8 << 20);
    const std::string root = client.dir.str();
    for (auto _ : state)
        benchmark::DoNotOptimize(Validate(root));
}
BENCHMARK(validateClient);

void saveSettingsWithAccounts(benchmark::State& state)
{
    test::TempDir dir;
    Settings s;
    s.ClientPath = "/games/World of Warcraft";
    for (int i = 0; i < state.range(0); ++i)
        s.Accounts.push_back({"id-" + std::to_string(i), "Account " + std::to_string(i), "user" + std::to_string(i)});
    for (auto _ : state)
        saveSettings(dir.str(), s);
}
BENCHMARK(saveSettingsWithAccounts)->Arg(0)->Arg(20);

} // namespace
