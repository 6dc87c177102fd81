#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace orvane::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const;
    std::filesystem::path operator/(std::string_view name) const;

private:
    std::filesystem::path m_path;
};

void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);
// Every file below a folder with its content, by relative path with "/": a folder compared before and after an
// operation must come out byte for byte the same.
std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder);

} // namespace orvane::test
