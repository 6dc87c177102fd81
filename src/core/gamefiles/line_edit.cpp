#include "core/gamefiles/line_edit.h"

#include "base/paths.h"
#include "base/text.h"
#include "platform/files.h"

#include <vector>

namespace orvane {

std::string replaceOrAppendLine(std::string_view text, std::string_view lowerPrefix, const std::string& line)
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

    bool replaced = false;
    for (std::string& l : lines) {
        if (asciiLower(trimSpace(l)).rfind(lowerPrefix, 0) == 0) {
            l = line;
            replaced = true;
        }
    }
    if (!replaced)
        lines.push_back(line);

    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += lines[i];
    }
    return out;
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
