#include "platform/clipboard.h"

namespace orvane::platform {

const ErrorKind clipboardThroughToolkit{"clipboard reached through the window toolkit"};
const ErrorKind clipboardBusy{"clipboard busy"};

namespace {

// X11 and Wayland keep no clipboard contents of their own: the program that took the selection answers for it
// while it runs, and only the window's toolkit takes part in that exchange.
Error throughToolkit()
{
    return Error("the clipboard is reached through the window toolkit", &clipboardThroughToolkit);
}

} // namespace

Error copySecretText(std::string_view utf8)
{
    (void)utf8;
    return throughToolkit();
}

Result<bool> clearSecretTextIf(const std::function<bool(std::string_view utf8)>& isOurs)
{
    (void)isOurs;
    return Result<bool>::failure(throughToolkit());
}

} // namespace orvane::platform
