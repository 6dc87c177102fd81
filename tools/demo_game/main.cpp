// The game of the Windows demo world: the launcher starts it by CreateProcess as it would start Wow.exe, and it
// reports what it was given (its path, its working folder, the realm and account the launcher wrote) to
// game-starts.log beside the game folder, which scripts/run follows. It opens no window and ends at once.

#include <windows.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path ownPath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n < buffer.size()) {
            buffer.resize(n);
            return fs::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The quoted value of the last `SET name "value"` line of Config.wtf, as the game reads it.
std::string setting(const std::string& name)
{
    std::ifstream in(fs::path("WTF") / "Config.wtf", std::ios::binary);
    std::string value;
    for (std::string line; std::getline(in, line);) {
        if (!startsWithIgnoringCase(line, "SET " + name + " \""))
            continue;
        const std::size_t open = line.find('"');
        const std::size_t close = line.find('"', open + 1);
        if (close != std::string::npos)
            value = line.substr(open + 1, close - open - 1);
    }
    return value;
}

// The realm list of the first locale folder that has one.
std::string realmlist()
{
    std::error_code ec;
    for (const fs::directory_entry& locale : fs::directory_iterator("Data", ec)) {
        std::ifstream in(locale.path() / "realmlist.wtf", std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (startsWithIgnoringCase(line, "set realmlist "))
                return line.substr(14);
        }
    }
    return "none";
}

} // namespace

int main()
{
    const fs::path self = ownPath();
    std::ofstream log(self.parent_path().parent_path() / "game-starts.log", std::ios::binary | std::ios::app);
    log << "[demo game] started: " << utf8(self) << '\n'
        << "[demo game] folder:  " << utf8(fs::current_path()) << '\n'
        << "[demo game] realm:   " << realmlist() << " (" << setting("realmName") << ")\n"
        << "[demo game] account: " << setting("accountName") << '\n';
    return 0;
}
