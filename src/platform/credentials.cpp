#include "platform/credentials.h"

namespace orvane::platform {

const ErrorKind credentialNotFound{"credential not found"};

std::string credentialTarget(const std::string& profileId)
{
    return "OrvaneLauncher/Account/" + profileId;
}

} // namespace orvane::platform
