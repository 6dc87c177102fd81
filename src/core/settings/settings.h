#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace orvane {

// One saved account. Its password lives in the system's credential store under a name made from `ID`,
// never here.
struct AccountProfile {
    std::string ID;
    std::string Label;
    std::string Username;

    bool operator==(const AccountProfile&) const = default;
};

// The launcher's persisted state. The field order is the key order of the file.
struct Settings {
    std::string ClientPath;
    std::vector<AccountProfile> Accounts;
    std::string DefaultAccount;
    bool AutoUpdate = true;
    bool CloseAfterLaunch = false;
    std::int64_t AutoLoginDelay = 8;
    std::string Environment = "ptr";

    bool operator==(const Settings&) const = default;
};

inline constexpr std::int64_t defaultAutoLoginDelay = 8;
inline constexpr std::int64_t minAutoLoginDelay = 3;
inline constexpr std::int64_t maxAutoLoginDelay = 30;

inline constexpr std::string_view settingsFileName = "launcher-settings.json";
inline constexpr std::string_view legacySettingsFileName = "launcher-path.txt";
// A settings file that does not decode is kept under this name plus a UTC time stamp before a save replaces it.
inline constexpr std::string_view unreadableSettingsPrefix = "launcher-settings.json.unreadable-";
// A save writes this prefix + 12 hexadecimal digits + ".tmp" beside the file first.
inline constexpr std::string_view settingsTempPrefix = ".orvane-settings-";

// "Orvane" in the user's configuration folder, or the relative "Orvane" when that folder is unknown.
std::string settingsFolder();
std::string settingsPath();
std::string legacySettingsPath();

// The file's exact shape: keys in field order, "accounts" and "default_account" only when not empty,
// "environment" only when not empty, two-space indentation, no final line break.
std::string encodeSettings(const Settings& s);

// Decodes a settings document over the defaults. Missing keys and null values keep their defaults, unknown keys
// are ignored; anything that is not an object of the right types fails.
Result<Settings> decodeSettings(std::string_view json);

// Never fails and never writes: a missing or undecodable file gives the defaults, with the client folder of the
// older one-line "launcher-path.txt" when that file exists.
Settings loadSettings();
Settings loadSettings(const std::string& folder);

// What a load found besides the record. A file that does not decode is copied at once to
// "launcher-settings.json.unreadable-<UTC time>" (the one copy of its bytes: the save that replaces it makes no
// second one), so that the window can name the copy.
struct SettingsLoad {
    Settings Record;
    // The file chose an environment (a non-empty "environment"); otherwise the record holds the built-in default.
    bool EnvironmentStored = false;
    // The copy of an undecodable file; empty when the file decoded or was missing.
    std::string UnreadableCopy;
};
SettingsLoad loadSettingsReporting(const std::string& folder, std::chrono::system_clock::time_point now);

// Writes the whole record. Failures are ignored: the record in memory stays as it is. Saves from several threads
// are serialised, and the file is replaced in one step, so it always holds a complete old or new record.
void saveSettings(const Settings& s);
void saveSettings(const std::string& folder, const Settings& s);
// The same, with the time that names the copy of an undecodable file.
void saveSettings(const std::string& folder, const Settings& s, std::chrono::system_clock::time_point now);

} // namespace orvane
