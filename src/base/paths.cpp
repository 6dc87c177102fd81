#include "base/paths.h"

#include "base/text.h"

namespace orvane {

namespace {

bool isWindowsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Length of the volume prefix: "C:", "\\host\share", or a device path "\\.\X" / "\\?\X".
std::size_t windowsVolumeLength(std::string_view p)
{
    if (p.size() >= 2 && p[1] == ':' && isAsciiLetter(p[0]))
        return 2;
    if (p.size() < 3 || !isWindowsSeparator(p[0]) || !isWindowsSeparator(p[1]) || isWindowsSeparator(p[2]))
        return 0;
    // "\\host\share" or "\\.\device" / "\\?\device": two elements after the leading pair, the first of which
    // may be a dot or a question mark.
    std::size_t i = 2;
    while (i < p.size() && !isWindowsSeparator(p[i]))
        ++i;
    const std::string_view host = p.substr(2, i - 2);
    if (i >= p.size())
        return 0;
    if (host == "." || host == "?") {
        ++i;
        while (i < p.size() && !isWindowsSeparator(p[i]))
            ++i;
        return i;
    }
    ++i;
    if (i >= p.size() || isWindowsSeparator(p[i]))
        return 0;
    while (i < p.size() && !isWindowsSeparator(p[i]))
        ++i;
    return i;
}

// The lexical walk shared by both rule sets. `rest` is the path after any volume prefix; separators in it are
// recognised by isSep and written as sep.
template <typename IsSep> std::string cleanElements(std::string_view rest, char sep, IsSep isSep)
{
    const bool rooted = !rest.empty() && isSep(rest[0]);
    std::string out;
    out.reserve(rest.size());
    std::size_t dotdot = 0; // out[0, dotdot) can no longer be removed by ".."
    if (rooted) {
        out += sep;
        dotdot = 1;
    }
    std::size_t r = rooted ? 1 : 0;
    const std::size_t n = rest.size();
    while (r < n) {
        if (isSep(rest[r])) {
            ++r;
        } else if (rest[r] == '.' && (r + 1 == n || isSep(rest[r + 1]))) {
            ++r;
        } else if (rest[r] == '.' && r + 1 < n && rest[r + 1] == '.' && (r + 2 == n || isSep(rest[r + 2]))) {
            r += 2;
            if (out.size() > dotdot) {
                std::size_t w = out.size() - 1;
                while (w > dotdot && !isSep(out[w]))
                    --w;
                out.resize(w);
            } else if (!rooted) {
                if (!out.empty())
                    out += sep;
                out += "..";
                dotdot = out.size();
            }
        } else {
            if ((rooted && out.size() != 1) || (!rooted && !out.empty()))
                out += sep;
            while (r < n && !isSep(rest[r]))
                out += rest[r++];
        }
    }
    return out;
}

} // namespace

std::string cleanWindowsPath(std::string_view path)
{
    const std::size_t volumeLength = windowsVolumeLength(path);
    std::string volume(path.substr(0, volumeLength));
    for (char& c : volume) {
        if (c == '/')
            c = '\\';
    }
    const std::string_view rest = path.substr(volumeLength);
    if (rest.empty()) {
        // A bare UNC share stays as it is; a bare drive is relative to that drive's current folder.
        if (volumeLength > 1 && isWindowsSeparator(path[0]))
            return volume;
        return volume + ".";
    }
    std::string cleaned = cleanElements(rest, '\\', isWindowsSeparator);
    if (cleaned.empty())
        cleaned = ".";
    return volume + cleaned;
}

std::string cleanPosixPath(std::string_view path)
{
    std::string cleaned = cleanElements(path, '/', [](char c) { return c == '/'; });
    if (cleaned.empty())
        cleaned = ".";
    return cleaned;
}

std::filesystem::path pathFromUtf8(std::string_view utf8)
{
    // Where paths are UTF-16 (Windows), converting text that is not valid UTF-8 throws; such bytes become U+FFFD
    // instead, which names no existing file. Elsewhere paths are bytes and pass unchanged.
    if constexpr (sizeof(std::filesystem::path::value_type) > 1) {
        std::u8string valid;
        valid.reserve(utf8.size());
        for (std::size_t i = 0; i < utf8.size();) {
            const DecodedRune d = decodeUtf8(utf8, i);
            if (d.valid)
                valid.append(utf8.begin() + static_cast<std::ptrdiff_t>(i),
                             utf8.begin() + static_cast<std::ptrdiff_t>(i + d.length));
            else
                valid.append(u8"\uFFFD");
            i += d.length;
        }
        return std::filesystem::path(valid);
    }
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string pathToUtf8(const std::filesystem::path& path)
{
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

std::filesystem::path followLink(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
        return path;
    std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    return ec ? path : resolved;
}

} // namespace orvane
