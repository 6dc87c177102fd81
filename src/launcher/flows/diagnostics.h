#pragma once

#include "base/error.h"
#include "core/manifest/manifest.h"
#include "platform/wine_version.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::ui {

// How many of the log's last lines the diagnostics carry: enough for the start, a check and a launch or two.
inline constexpr std::size_t diagnosticsLogLines = 200;

// What "Copy diagnostics" on the Configuration tab tells the server's staff. None of it is secret: the settings'
// accounts are left out, and the log never holds a password or a credential (core/log/log.h).
struct Diagnostics {
    std::string LauncherVersion;
    // The system as the window toolkit names it: "Debian GNU/Linux 12 (bookworm), linux 6.1.0-18-amd64, x86_64".
    std::string System;
    std::optional<platform::WineVersion> Wine;
    std::string GameFolder;
    std::optional<RealmEnvironment> Environment;
    // Empty when the launcher keeps no log (its state folder is unknown).
    std::string LogFile;
    Result<std::vector<std::string>> LogLines;
};

// The plain text for the clipboard: a line for each fact, then the log's lines as they are in the file.
std::string diagnosticsText(const Diagnostics& facts);

// The Configuration tab's status line after the log folder was to be shown: empty once it is, else why not.
std::string logFolderStatus(const Error& shown);

inline constexpr std::string_view diagnosticsCopiedStatus =
    "Diagnostics copied to the clipboard: paste them into your message to the server's staff.";

} // namespace orvane::ui
