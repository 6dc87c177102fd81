#pragma once
// Files for the targets whose reader works on the disk: one private folder per fuzzing process, and a picture of a
// folder tree to compare before and after a call.

#include <filesystem>
#include <map>
#include <string>

namespace orvane::fuzz {

// A new empty folder under the system's temporary folder, removed when the process ends normally.
const std::filesystem::path& scratchFolder();

// Every entry below the folder by its relative path: "d" for a folder, "l:<target>" for a link, "f:<content>" for
// a file. Links are never followed.
using TreePicture = std::map<std::string, std::string>;
TreePicture pictureTree(const std::filesystem::path& folder);

// Reports the first difference between two pictures on stderr and aborts, so that libFuzzer keeps the input.
void expectSameTree(const TreePicture& before, const TreePicture& after, const char* what);

// Reports and aborts when the condition does not hold.
void expect(bool condition, const char* what);

} // namespace orvane::fuzz
