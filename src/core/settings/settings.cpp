/*
 * Keeps the launcher's settings in one JSON file, with an older one-line text file as the fallback
 * when that file is missing or does not decode. Loading reads the bytes, decodes them over the
 * defaults and replaces a delay that is out of range. Saving encodes the record, puts aside an old
 * file that does not decode, writes a temporary file and renames it over the old one. The
 * reporting load can put such a file aside too, so it shares one mutex with the saves.
 */
#include "core/settings/settings.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"
#include "core/json/json_fields.h"
#include "platform/files.h"
#include "platform/folders.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>

namespace orvane {

namespace {

using OrderedJson = nlohmann::ordered_json;
namespace fs = std::filesystem;

std::string fileIn(const std::string& folder, std::string_view name)
{
    return pathToUtf8(pathFromUtf8(folder) / pathFromUtf8(name));
}

// Binary mode keeps the bytes exact, which keptCopyOf needs for its comparison. An empty file
// succeeds with empty text, and `out` is untouched when the file cannot be opened.
bool readWholeFile(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        return false;
    out = std::move(buffer).str();
    return true;
}

// A null entry is no error and leaves `target` as it was, so "accounts": [null] gives one account
// with three empty fields.
Error readProfile(const json::Value& value, AccountProfile& target)
{
    if (Error e = json::expectObject(value, "accounts[]"); e.failed() || value.is_null())
        return e;
    for (const auto& [key, item] : value.items()) {
        Error e;
        if (key == "id")
            e = json::readString(item, "id", target.ID);
        else if (key == "label")
            e = json::readString(item, "label", target.Label);
        else if (key == "username")
            e = json::readString(item, "username", target.Username);
        if (e.failed())
            return e;
    }
    return {};
}

Error readAccounts(const json::Value& value, std::vector<AccountProfile>& target)
{
    if (Error e = json::expectArray(value, "accounts"); e.failed() || value.is_null())
        return e;
    // Filled apart from `target`, so an entry that fails leaves the caller's list unchanged
    // instead of half replaced.
    std::vector<AccountProfile> accounts;
    accounts.reserve(value.size());
    for (const json::Value& item : value) {
        AccountProfile profile;
        if (Error e = readProfile(item, profile); e.failed())
            return e;
        accounts.push_back(std::move(profile));
    }
    target = std::move(accounts);
    return {};
}

// Turns the low 48 bits of one random number into 12 digits, lowest four bits first: a number
// ending in 0x3a gives a suffix starting "a3". The generator is per thread, so it needs no lock.
std::string randomSuffix()
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    std::uint64_t bits = generator();
    for (int i = 0; i < 12; ++i, bits >>= 4)
        out += digits[bits & 0xF];
    return out;
}

// A kept copy of these exact bytes, if there is one.
std::optional<fs::path> keptCopyOf(const fs::path& folder, const std::string& bytes)
{
    // The error-code overloads keep a missing or unreadable folder from throwing: the loop ends
    // and the answer is "no copy". The name is tested first, so only files with the prefix are
    // read.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string held;
        if (pathToUtf8(it->path().filename()).starts_with(unreadableSettingsPrefix) &&
            readWholeFile(it->path(), held) && held == bytes)
            return it->path();
    }
    return std::nullopt;
}

struct KeptFile {
    bool safe = true; // false when no copy could be made: the file must then stay
    fs::path copy;    // empty when the file decodes or there is nothing to keep
};

// A settings file that exists but does not decode (a hand edit with a typo, say) still holds the user's
// accounts; keep a copy before the save replaces it.
KeptFile keepUndecodableFile(const fs::path& folder, const fs::path& file, std::chrono::system_clock::time_point now)
{
    std::string existing;
    // A missing, blank or decodable file has nothing worth keeping. The default result, safe with
    // an empty path, lets the save go on.
    if (!readWholeFile(file, existing) || trimSpace(existing).empty() || decodeSettings(existing).ok())
        return {};
    // Loading and saving over the same broken file both come through here; reusing the earlier
    // copy keeps them from piling up duplicates.
    if (std::optional<fs::path> kept = keptCopyOf(folder, existing))
        return {true, *kept};
    // Names tried are the plain stamp, then the stamp with "-2" up to "-10", so different broken
    // files with the same stamp do not collide. With all ten taken the result is unsafe.
    const std::string name = std::string(unreadableSettingsPrefix) + utcStamp(now);
    for (int attempt = 1; attempt <= 10; ++attempt) {
        const fs::path copy = folder / pathFromUtf8(attempt == 1 ? name : name + "-" + std::to_string(attempt));
        std::error_code ec;
        if (fs::exists(copy, ec))
            continue;
        if (platform::writeNewPrivateFile(copy, existing).ok())
            return {true, copy};
        // Drops whatever a failed write left behind, so a partial copy is not mistaken for a kept
        // one. No further name is tried.
        fs::remove(copy, ec);
        return {false, {}};
    }
    return {false, {}};
}

// One mutex for the process, created on first use. It does not hold back a second launcher
// process.
std::mutex& saveMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::string settingsFolder()
{
    const Result<std::string> config = platform::userConfigDir();
    if (!config.ok())
        return "Orvane";
    return pathToUtf8(pathFromUtf8(config.value) / "Orvane");
}

std::string settingsPath()
{
    return fileIn(settingsFolder(), settingsFileName);
}

std::string legacySettingsPath()
{
    return fileIn(settingsFolder(), legacySettingsFileName);
}

std::string encodeSettings(const Settings& s)
{
    // The ordered JSON type keeps insertion order, so the order of these statements is the key
    // order in the file.
    OrderedJson doc = OrderedJson::object();
    doc["client_path"] = s.ClientPath;
    if (!s.Accounts.empty()) {
        OrderedJson accounts = OrderedJson::array();
        for (const AccountProfile& a : s.Accounts) {
            OrderedJson profile = OrderedJson::object();
            profile["id"] = a.ID;
            profile["label"] = a.Label;
            profile["username"] = a.Username;
            accounts.push_back(std::move(profile));
        }
        doc["accounts"] = std::move(accounts);
    }
    if (!s.DefaultAccount.empty())
        doc["default_account"] = s.DefaultAccount;
    doc["auto_update"] = s.AutoUpdate;
    doc["close_after_launch"] = s.CloseAfterLaunch;
    doc["auto_login_delay_seconds"] = s.AutoLoginDelay;
    // An empty environment does not survive a round trip: the key is left out, and decoding then
    // keeps the default "ptr".
    if (!s.Environment.empty())
        doc["environment"] = s.Environment;
    // Text that is not valid UTF-8 is written with replacement characters rather than failing the save.
    return doc.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

Result<Settings> decodeSettings(std::string_view text)
{
    const Result<json::Value> parsed = json::parse(text);
    if (!parsed.ok())
        return Result<Settings>::failure(parsed.error);
    const json::Value& doc = parsed.value;
    Settings s;
    // A document that is just null counts as an empty object: the defaults come back without an
    // error.
    if (Error e = json::expectObject(doc, "settings"); e.failed() || doc.is_null())
        return {s, e};

    // Walks the keys that are present, so an absent key leaves its default. An unknown key matches
    // no branch and leaves `e` empty. One wrong type rejects the whole document, including fields
    // already read.
    for (const auto& [key, value] : doc.items()) {
        Error e;
        if (key == "client_path")
            e = json::readString(value, key, s.ClientPath);
        else if (key == "accounts")
            e = readAccounts(value, s.Accounts);
        else if (key == "default_account")
            e = json::readString(value, key, s.DefaultAccount);
        else if (key == "auto_update")
            e = json::readBool(value, key, s.AutoUpdate);
        else if (key == "close_after_launch")
            e = json::readBool(value, key, s.CloseAfterLaunch);
        else if (key == "auto_login_delay_seconds")
            e = json::readInt64(value, key, s.AutoLoginDelay);
        else if (key == "environment")
            e = json::readString(value, key, s.Environment);
        if (e.failed())
            return Result<Settings>::failure(e);
    }
    return {s, {}};
}

Settings loadSettings()
{
    return loadSettings(settingsFolder());
}

Settings loadSettings(const std::string& folder)
{
    std::string text;
    if (readWholeFile(pathFromUtf8(fileIn(folder, settingsFileName)), text)) {
        Result<Settings> decoded = decodeSettings(text);
        if (decoded.ok()) {
            Settings s = std::move(decoded.value);
            // Out of range means the default, not the nearest limit: 2 and 31 both become 8, while
            // 3 and 30 are kept.
            if (s.AutoLoginDelay < minAutoLoginDelay || s.AutoLoginDelay > maxAutoLoginDelay)
                s.AutoLoginDelay = defaultAutoLoginDelay;
            return s;
        }
    }

    // Reached only without a decodable settings file. One that decodes with an empty client path
    // does not fall back to the older file.
    Settings s;
    std::string legacy;
    if (readWholeFile(pathFromUtf8(fileIn(folder, legacySettingsFileName)), legacy))
        s.ClientPath = std::string(trimSpace(legacy));
    return s;
}

SettingsLoad loadSettingsReporting(const std::string& folderText, std::chrono::system_clock::time_point now)
{
    SettingsLoad load;
    load.Record = loadSettings(folderText);
    const fs::path folder = pathFromUtf8(folderText);
    std::string text;
    if (!readWholeFile(folder / pathFromUtf8(settingsFileName), text))
        return load;
    if (decodeSettings(text).ok()) {
        // The record cannot show whether "ptr" came from the file or from the default, so the key
        // itself is looked up. Parsing cannot fail here, because decodeSettings has just parsed
        // the same text.
        const Result<json::Value> parsed = json::parse(text);
        const auto environment = parsed.value.find("environment");
        load.EnvironmentStored =
            environment != parsed.value.end() && environment->is_string() && !environment->get<std::string>().empty();
        return load;
    }
    // Keeps a save on another thread from replacing the file during the copy. The file is read
    // again under the lock, so one that a save has just repaired yields no copy.
    std::lock_guard lock(saveMutex());
    const fs::path copy = keepUndecodableFile(folder, folder / pathFromUtf8(settingsFileName), now).copy;
    if (!copy.empty())
        load.UnreadableCopy = pathToUtf8(copy);
    return load;
}

void saveSettings(const Settings& s)
{
    saveSettings(settingsFolder(), s);
}

void saveSettings(const std::string& folder, const Settings& s)
{
    saveSettings(folder, s, std::chrono::system_clock::now());
}

void saveSettings(const std::string& folderText, const Settings& s, std::chrono::system_clock::time_point now)
{
    const fs::path folder = pathFromUtf8(folderText);
    const fs::path target = folder / pathFromUtf8(settingsFileName);

    // Encoding under the lock too: the save that takes the lock last writes the record it was given last.
    std::lock_guard lock(saveMutex());
    const std::string bytes = encodeSettings(s);
    (void)platform::makePrivateDirectories(folder);
    // Must come before the rename, which destroys the old bytes. If they could not be copied, the
    // save is given up and the old file stays.
    if (!keepUndecodableFile(folder, target, now).safe)
        return;

    // Write beside the file and move into place, so a crash mid-save leaves the old file or the new one.
    const fs::path temporary = folder / pathFromUtf8(std::string(settingsTempPrefix) + randomSuffix() + ".tmp");
    // The rename is tried only after a complete write. If either step fails, the target is
    // untouched and just the temporary file is removed.
    if (platform::writeNewPrivateFile(temporary, bytes).failed() ||
        platform::renameReplacing(temporary, target).failed()) {
        std::error_code ec;
        fs::remove(temporary, ec);
    }
}

} // namespace orvane
