#pragma once

#include "base/error.h"

#include <string>

namespace orvane::platform {

// Saved game accounts keep their passwords out of the launcher's own files: the account name and the password of
// a profile live in the system's credential store (the Windows Credential Manager; the Secret Service of the
// desktop elsewhere), keyed by the profile's identifier. The calls are synchronous and may be made from any
// thread.

// Carried by the error of ReadAccountCredential when the profile has no stored credential.
extern const ErrorKind credentialNotFound;

struct StoredCredential {
    std::string AccountName;
    std::string Password;
};

// The name under which a profile's credential is stored: "OrvaneLauncher/Account/" + the identifier, unchanged.
// Both stores refuse what they could not hold faithfully: a NUL would cut an id short (and alias another
// profile's credential), and text that is not UTF-8 would come back altered.
Error checkCredentialTexts(const std::string& profileId, const std::string& accountName);

std::string credentialTarget(const std::string& profileId);

// Stores the account name and the password (any bytes, kept exactly) under the profile, replacing a credential
// the profile already has. On failure the previous credential, if any, is left as it was.
Error StoreAccountCredential(const std::string& profileId, const std::string& accountName, const std::string& password);

// The credential stored under the profile; an error carrying credentialNotFound when there is none.
Result<StoredCredential> ReadAccountCredential(const std::string& profileId);

// Removes the profile's credential. A credential that does not exist counts as deleted.
Error DeleteAccountCredential(const std::string& profileId);

} // namespace orvane::platform
