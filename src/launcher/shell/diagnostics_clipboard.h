#pragma once

#include "launcher/flows/diagnostics.h"

#include <functional>
#include <string>

class QObject;

namespace orvane::ui {

// The system the launcher runs on, as the window toolkit names it, for Diagnostics::System: the product, the
// kernel and the processor ("Debian GNU/Linux 12 (bookworm), linux 6.1.0-18-amd64, x86_64").
std::string systemDescription();

// Asks `describeSystem` (when there is one) and reads the log's last lines in `logFolder` on the launcher's pool,
// then puts the diagnostics on the clipboard as plain text in place of what it held, and runs `copied`: both on the
// UI thread, and neither once `context` is gone. Call it on the UI thread.
void copyDiagnostics(Diagnostics facts, std::function<std::string()> describeSystem, std::string logFolder,
                     QObject* context, std::function<void()> copied);

} // namespace orvane::ui
