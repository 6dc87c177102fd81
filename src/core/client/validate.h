#pragma once

#include "base/error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The one game build the launcher serves: World of Warcraft 3.3.5a.
inline constexpr std::uint32_t expectedBuild = 12340;

struct ValidatedClient {
    std::string Root;    // the trimmed, lexically cleaned folder
    std::string Version; // the version text of Wow.exe, e.g. "3.3.5.12340"
};

// The folder that every game-folder operation acts on: the text trimmed of surrounding white space and cleaned
// lexically. Validate accepts or refuses exactly this folder, so every service, whether it validates or not, acts
// on the folder the user was told is valid, never on the raw text (which, with a leading blank, would name a
// folder below the working folder).
std::string clientRootOf(std::string_view clientPath);

// Checks that the folder holds Wow.exe of build 12340 and a Data folder; the checks run in that order and stop at
// the first failure. Every operation on the game folder runs this first.
Result<ValidatedClient> Validate(const std::string& clientPath);

} // namespace orvane
