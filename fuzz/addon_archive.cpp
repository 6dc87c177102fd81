// An addon's ZIP archive, checked and unpacked into a game folder as an install does. Beyond not crashing: a
// refused archive leaves every file as it was, and an accepted one writes nothing outside the game folder's addon
// folders, its backup folder and the accounts' AddOns.txt, and leaves no link behind.

#include "core/addons/archive_install.h"
#include "platform/files.h"
#include "scratch_folder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& file, std::string_view content)
{
    orvane::fuzz::expect(orvane::platform::makeDirectories(file.parent_path()).ok() &&
                             orvane::platform::writeWholeFile(file, content, 0644).ok(),
                         "the scratch game folder is written");
}

// A game folder with an addon of its own, an account and a character, beside a folder that no install touches.
void makeWorld(const fs::path& root)
{
    fs::remove_all(root);
    const fs::path client = root / "client";
    writeFile(client / "Wow.exe", "MZ");
    writeFile(client / "Interface" / "AddOns" / "Atlas" / "Atlas.toc", "## Interface: 30300\n## Version: 0.9\n");
    writeFile(client / "Interface" / "AddOns" / "Atlas" / "Atlas.lua", "old = true\n");
    writeFile(client / "WTF" / "Account" / "PLAYER" / "AddOns.txt", "Atlas: disabled\r\nRecount: enabled\r\n");
    writeFile(client / "WTF" / "Account" / "PLAYER" / "Realm" / "Hero" / "AddOns.txt", "Recount: enabled\r\n");
    writeFile(root / "outside" / "keep.txt", "untouched");
}

bool allowedChange(const std::string& name)
{
    if (name.rfind("client/Interface/AddOns/", 0) == 0 || name.rfind("client/.orvane-backup", 0) == 0)
        return true;
    const std::string_view file = "AddOns.txt";
    return name.rfind("client/WTF/Account/", 0) == 0 && name.size() >= file.size() &&
           name.compare(name.size() - file.size(), file.size(), file) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const fs::path root = fuzz::scratchFolder() / "world";
    static const fuzz::TreePicture pristine = [&] {
        makeWorld(root);
        return fuzz::pictureTree(root);
    }();

    const std::string_view archive(reinterpret_cast<const char*>(data), size);
    const Result<InstalledAddons> installed = installAddonArchive((root / "client").string(), archive, "1.0");
    const fuzz::TreePicture after = fuzz::pictureTree(root);
    if (!installed.ok()) {
        fuzz::expectSameTree(pristine, after, "a refused archive changed the game folder");
        return 0;
    }

    fuzz::expect(!installed.value.Names.empty(), "an accepted archive installs an addon");
    for (const auto& [name, entry] : after) {
        fuzz::expect(entry.rfind("l:", 0) != 0, "an install leaves no link");
        const auto before = pristine.find(name);
        if (before == pristine.end() || before->second != entry)
            fuzz::expect(allowedChange(name), "an install writes only addon folders, backups and AddOns.txt");
    }
    for (const auto& [name, entry] : pristine)
        if (!after.count(name))
            fuzz::expect(allowedChange(name), "an install removes nothing but replaced addon folders");
    // The next input starts from the same folder.
    makeWorld(root);
    return 0;
}
