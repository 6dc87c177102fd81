#pragma once

#include "base/error.h"

#include <string>
#include <string_view>

namespace orvane {

// The client's locale folders under Data, in the order they are tried.
inline constexpr std::string_view clientLocales[] = {"enUS", "enGB", "deDE", "esES", "esMX",
                                                     "frFR", "koKR", "ruRU", "zhCN", "zhTW"};

// Validates the client folder, then writes the realm list and the realm name for the chosen environment.
Error ConfigureRealm(const std::string& clientFolder, const std::string& realmlist, const std::string& realmName);

// Writes "set realmlist <host>" into every locale's realmlist.wtf and the realm-name line into WTF/Config.wtf.
Error configureRealmFiles(const std::string& clientFolder, const std::string& realmlist, const std::string& realmName);

// Deletes every itemcache.wdb (any letter case) below Cache/WDB, so item data comes fresh from the chosen server.
Error clearItemQueryCache(const std::string& clientFolder);

} // namespace orvane
