#include "core/gamefiles/line_edit.h"

#include "base/paths.h"
#include "base/text.h"
#include "platform/files.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvane {

namespace {

// The lines of the text: CR LF and LF end a line; empty text is one empty line.
std::vector<std::string> splitLines(std::string_view text)
{
    std::string normal;
    normal.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        normal += text[i];
    }

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = normal.find('\n', start);
        lines.push_back(normal.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += lines[i];
    }
    return out;
}

} // namespace

std::string replaceOrAppendLine(std::string_view text, std::string_view lowerPrefix, const std::string& line)
{
    std::vector<std::string> lines = splitLines(text);
    bool replaced = false;
    for (std::string& l : lines) {
        if (asciiLower(trimSpace(l)).rfind(lowerPrefix, 0) == 0) {
            l = line;
            replaced = true;
        }
    }
    if (!replaced)
        lines.push_back(line);
    return joinLines(lines);
}

std::string replaceOrAppendKeyedLines(std::string_view text, char separator,
                                      const std::vector<std::pair<std::string, std::string>>& keyedLines)
{
    // The last line given for a key wins; keys that no line holds are appended in the order first given.
    std::unordered_map<std::string, std::size_t> lastForKey;
    for (std::size_t i = 0; i < keyedLines.size(); ++i)
        lastForKey[keyedLines[i].first] = i;

    std::vector<std::string> lines = splitLines(text);
    std::unordered_set<std::string> replaced;
    for (std::string& l : lines) {
        const std::string lower = asciiLower(trimSpace(l));
        const std::size_t cut = lower.find(separator);
        if (cut == std::string::npos)
            continue;
        const auto wanted = lastForKey.find(lower.substr(0, cut));
        if (wanted == lastForKey.end())
            continue;
        l = keyedLines[wanted->second].second;
        replaced.insert(wanted->first);
    }
    for (const auto& [key, line] : keyedLines) {
        if (replaced.insert(key).second)
            lines.push_back(keyedLines[lastForKey.at(key)].second);
    }
    return joinLines(lines);
}

Error rewriteSettingsLine(const std::filesystem::path& file, std::string_view lowerPrefix, const std::string& line)
{
    // Only a missing file starts empty: a file that exists but cannot be read must not be rewritten as one line.
    const Result<std::string> current = platform::readWholeFile(file);
    if (!current.ok() && !current.error.is(platform::fileNotFound))
        return current.error;
    const std::string text = current.ok() ? current.value : std::string();
    return platform::replaceWholeFile(file, replaceOrAppendLine(text, lowerPrefix, line), 0600);
}

} // namespace orvane
