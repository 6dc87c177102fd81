/*
 * Gives each test its own folder and moves whole files in binary mode, so no line ending is
 * translated. TempDir creates its folder on construction and deletes the tree on destruction.
 * filesBelow relies on readFile for the contents, so an unreadable file makes it throw.
 */
#include "support/temp_dir.h"

#include "base/paths.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace orvane::test {

TempDir::TempDir()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("orvane-test-" + std::to_string(random()));
        // create_directory returns false when the folder already exists, so a name that is taken
        // leads to another random number instead of sharing the folder.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    // An exception leaving a destructor ends the program, so errors land in ec; one stops the
    // walk, but the removal is still tried.
    std::error_code ec;
    // Tests may take permissions away; give them back so everything can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::str() const
{
    return pathToUtf8(m_path);
}

std::filesystem::path TempDir::operator/(std::string_view name) const
{
    return m_path / pathFromUtf8(name);
}

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + pathToUtf8(path));
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + pathToUtf8(path));
    std::ostringstream buffer;
    // For an empty file this inserts nothing and sets failbit on buffer, yet str() still gives the
    // empty string.
    buffer << in.rdbuf();
    return std::move(buffer).str();
}

std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // u8string gives char8_t text, which is copied byte by byte into a std::string key.
            const std::u8string relative = entry.path().lexically_relative(folder).generic_u8string();
            out[std::string(relative.begin(), relative.end())] = readFile(entry.path());
        }
    }
    return out;
}

} // namespace orvane::test
