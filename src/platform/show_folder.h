#pragma once

// The desktop's file manager, showing a folder of the launcher's (the log's) to the player.

#include "base/error.h"

#include <chrono>
#include <string>

namespace orvane::platform {

// How long showFolder waits for the desktop's answer. xdg-open runs some file managers in its own process rather
// than asking a running one: one still running after this is taken to show the folder.
inline constexpr std::chrono::milliseconds showFolderAnswerLimit = std::chrono::seconds(5);

// Shows the folder in the desktop's file manager: through the Windows shell (Explorer), elsewhere through xdg-open.
// Fails with the system's reason when nothing shows it: no file manager, no xdg-open, a folder that does not exist.
// Blocks for up to `answerLimit`: call it on a worker.
Error showFolder(const std::string& folder, std::chrono::milliseconds answerLimit = showFolderAnswerLimit);

} // namespace orvane::platform
