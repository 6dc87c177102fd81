#pragma once

// The system clipboard, for a secret the launcher puts there for a while (a saved account's password).

#include "base/error.h"

#include <functional>
#include <string_view>

namespace orvane::platform {

// Carried by every error of the calls below where the clipboard belongs to a display server (X11, Wayland) that
// only the window's toolkit takes part in: there the caller copies the secret through the toolkit, marked the way
// that desktop's clipboard managers read.
extern const ErrorKind clipboardThroughToolkit;

// Carried when another program kept the clipboard open for as long as a call waits for it (half a second). Such a
// program reads or writes the clipboard for a moment; a later try usually succeeds.
extern const ErrorKind clipboardBusy;

// Replaces the clipboard's contents with the text (UTF-8) and, in the same clipboard transaction, with the formats
// that Windows' clipboard monitors look for when the clipboard closes: ExcludeClipboardContentFromMonitorProcessing,
// CanIncludeInClipboardHistory (a DWORD 0) and CanUploadToCloudClipboard (a DWORD 0), so that neither the clipboard
// history (Win+V) nor the cloud clipboard keeps it. The data is rendered at once, not when first asked for, so it
// needs no running event loop of the caller's. A text holding a NUL is refused: the clipboard's text ends there. On
// failure no monitor finds the text without those formats. Any thread.
Error copySecretText(std::string_view utf8);

// Empties the clipboard if it holds text that copySecretText put there (it carries those formats) and `isOurs`
// accepts that text, handed over as UTF-8 for the call only. The check and the emptying happen in one clipboard
// transaction, so whatever another program copied in the meantime stays. Returns whether it emptied the clipboard.
Result<bool> clearSecretTextIf(const std::function<bool(std::string_view utf8)>& isOurs);

} // namespace orvane::platform
