/*
 * Vets the profile and account texts and builds the store key for both platform back ends, which
 * check before deriving the key.
 */
#include "platform/credentials.h"

#include "base/text.h"

namespace orvane::platform {

const ErrorKind credentialNotFound{"credential not found"};

namespace {

Error checkText(const char* what, const std::string& text)
{
    // NUL is itself valid UTF-8, so the decoding loop below would accept it.
    if (text.find('\0') != std::string::npos)
        return Error(std::string(what) + " contains a NUL character");
    for (std::size_t i = 0; i < text.size();) {
        const DecodedRune d = decodeUtf8(text, i);
        if (!d.valid)
            return Error(std::string(what) + " is not valid UTF-8");
        i += d.length;
    }
    return {};
}

} // namespace

Error checkCredentialTexts(const std::string& profileId, const std::string& accountName)
{
    if (Error e = checkText("profile identifier", profileId); e.failed())
        return e;
    // Reads and deletes pass an empty account name, which passes both tests.
    return checkText("account name", accountName);
}

std::string credentialTarget(const std::string& profileId)
{
    return "OrvaneLauncher/Account/" + profileId;
}

} // namespace orvane::platform
