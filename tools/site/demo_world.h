#pragma once

#include "base/error.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A whole server world on one machine, for trying the launcher without a server: the keys of an update channel (two
// root keys, the manifest key that is also the legacy publisher key, a release key, and their keys statement), a
// signed manifest with realms, its freshness and the launcher releases, client files (a patch archive among them),
// news, an addon catalogue and a GitHub-like search with their archives, a certificate authority for the HTTPS server,
// a game folder with a stand-in Wow.exe, and the settings that point a demo build of the launcher at it.
namespace orvane::site {

// Host names the world's server answers for, all mapped to 127.0.0.1 by the launcher's demo settings. The addon
// hosts keep GitHub's names so the launcher's trusted-host rules apply unchanged.
inline constexpr std::string_view demoUpdatesHost = "updates.orvane.test";
inline constexpr std::string_view demoWebsiteHost = "www.orvane.test";
inline constexpr std::string_view demoLogonHost = "logon.orvane.test";

// What lies where inside the world's folder.
inline constexpr std::string_view demoSiteFolder = "site";       // what the server serves
inline constexpr std::string_view demoGameFolder = "game";       // the game folder to select
inline constexpr std::string_view demoReleaseFolder = "release"; // the client files the manifest lists
inline constexpr std::string_view demoServerCertificate = "tls/server.pem";
inline constexpr std::string_view demoServerKey = "tls/server-key.pem";
inline constexpr std::string_view demoCaCertificate = "tls/ca.pem";
inline constexpr std::string_view demoPortFile = "server-port";
inline constexpr std::string_view demoPublicKeyFile = "publisher.pub"; // the manifest key's public half
inline constexpr std::string_view demoKeysFile = "keys.json";          // the keys statements, as keys new writes them
// The update channel the world's manifest is made for, and how long it stays current.
inline constexpr std::string_view demoChannel = "live";
inline constexpr int demoManifestDays = 30;
// The stand-in for wine, and the file it reports each start of the game to.
inline constexpr std::string_view demoWineStandIn = "bin/wine";
inline constexpr std::string_view demoGameLog = "game-starts.log";

struct DemoWorldOptions {
    std::filesystem::path folder; // made; it must not exist yet or be empty
    int port = 0;                 // the server's port on 127.0.0.1; 0 takes one that is free now
    std::string launcherVersion;  // the launcher release the manifest announces
    // The releases' programs (Windows and Linux), served and described in the manifest; none: a placeholder, as
    // the announced version is the one that runs.
    std::filesystem::path launcherFile;
    std::filesystem::path linuxLauncherFile;
};

struct DemoWorld {
    int port = 0;
    std::string publicKey;               // the manifest key, which is also the legacy key
    std::vector<std::string> rootPublic; // the root keys the demo settings name; one of them signs
    std::string releasePublic;
};

Result<DemoWorld> makeDemoWorld(const DemoWorldOptions& options);

} // namespace orvane::site
