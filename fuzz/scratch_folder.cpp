/*
 * Gives fuzz targets a private folder on disk, pictures of a folder tree and checks that abort the
 * process when they fail. A picture is a map sorted by relative path, so two of them compare
 * directly, whatever order the directory was read in.
 */
#include "scratch_folder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace orvane::fuzz {
namespace fs = std::filesystem;

namespace {

struct OwnedFolder {
    fs::path path;
    OwnedFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "orvane-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so the pattern must be writable and
        // holds the real name afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder");
        path = pattern;
    }
    ~OwnedFolder()
    {
        // With an error code remove_all reports failure without throwing, which would end the
        // program in a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

const fs::path& scratchFolder()
{
    // Created on the first call. abort() skips static destructors, so a failed check leaves the
    // folder on disk.
    static const OwnedFolder folder;
    return folder.path;
}

TreePicture pictureTree(const fs::path& folder)
{
    TreePicture picture;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().lexically_relative(folder).generic_string();
        const fs::file_status status = it->symlink_status(ec);
        if (fs::is_symlink(status)) {
            picture[name] = "l:" + fs::read_symlink(it->path(), ec).string();
        } else if (fs::is_directory(status)) {
            picture[name] = "d";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            picture[name] = "f:" + std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    // An error in opening the folder or stepping through it also ends the loop; the code tells
    // that apart from a finished walk.
    if (ec) {
        std::fprintf(stderr, "cannot read %s: %s\n", folder.c_str(), ec.message().c_str());
        std::abort();
    }
    return picture;
}

void expectSameTree(const TreePicture& before, const TreePicture& after, const char* what)
{
    if (before == after)
        return;
    for (const auto& [name, entry] : after) {
        const auto it = before.find(name);
        if (it == before.end() || it->second != entry) {
            std::fprintf(stderr, "%s: %s %s\n", what, name.c_str(), it == before.end() ? "appeared" : "changed");
            std::abort();
        }
    }
    // Entries missing from the later picture show up only in this pass over the earlier one.
    for (const auto& [name, entry] : before) {
        if (!after.count(name)) {
            std::fprintf(stderr, "%s: %s disappeared\n", what, name.c_str());
            std::abort();
        }
    }
}

void expect(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

} // namespace orvane::fuzz
