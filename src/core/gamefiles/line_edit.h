#pragma once

#include "base/error.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// The game's text settings files are lists of lines. Every line whose text, trimmed and lower-cased, begins with
// `lowerPrefix` is replaced by `line`; when none matched, `line` is appended after the last line. Line breaks come
// out as CR LF with no final break added; every other line stays byte for byte, in its place. (Empty text is one
// empty line; text ending with a line break has an empty last line.)
std::string replaceOrAppendLine(std::string_view text, std::string_view lowerPrefix, const std::string& line);

// Many lines at once, each with its key (lower case, without the separator): the same as replaceOrAppendLine with
// the prefix key + separator for each in turn, in one pass over the text. A key must not hold the separator.
std::string replaceOrAppendKeyedLines(std::string_view text, char separator,
                                      const std::vector<std::pair<std::string, std::string>>& keyedLines);

// Reads the file (a missing one counts as empty), applies replaceOrAppendLine and replaces the file whole (new
// files get owner-only permissions). Read and write failures are the file system's, unchanged.
Error rewriteSettingsLine(const std::filesystem::path& file, std::string_view lowerPrefix, const std::string& line);

} // namespace orvane
