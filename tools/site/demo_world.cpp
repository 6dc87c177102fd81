/*
 * Builds a small HTTPS server world in an empty folder, with the keys, signatures, web content and
 * game folder that a demo launcher needs. makeDemoWorld wraps makeWorld, which runs one straight
 * sequence: the port fixes the URLs, the keys sign a statement and the launcher releases, and both
 * of these go into the signed manifest envelope. The JSON, addon and filler helpers supply
 * content, and put, putAll and writeZip store it. The first error that a step returns ends the run
 * and leaves the files already written, so another attempt needs an empty folder again.
 */
#include "site/demo_world.h"

#include "certificates/certificates.h"
#include "pe_image/pe_image.h"
#include "publish/keys.h"
#include "publish/publish.h"

#include "core/config/demo_config.h"
#include "core/manifest/trust.h"

#include "base/paths.h"
#include "platform/files.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <zip.h>

#include <cstdint>
#include <exception>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace orvane::site {

namespace fs = std::filesystem;

namespace {

using FileList = std::vector<std::pair<std::string, std::string>>; // relative path, content

constexpr std::string_view addonHosts[] = {"api.github.com", "codeload.github.com", "raw.githubusercontent.com",
                                           "objects.githubusercontent.com"};
// Used in two ways: with its leading slash it completes the catalogue URL, and without it it is a
// folder below the site. Joining it to a path with the slash kept would replace the site folder
// instead of extending it.
constexpr std::string_view cataloguePath = "/orvane/maddons-catalogue/main/";

// Makes the missing parent folders first, so callers can name nested files in any order.
Error put(const fs::path& file, std::string_view bytes)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // The error code is what counts here: create_directories also returns false when the folder is
    // already there, which is no failure.
    if (ec)
        return Error("create " + file.parent_path().string() + ": " + ec.message());
    return publish::writeFileBytes(file, bytes);
}

// Stops at the first file that fails and leaves the earlier ones in place. The relative paths are
// UTF-8 with forward slashes.
Error putAll(const fs::path& folder, const FileList& files)
{
    for (const auto& [path, content] : files)
        if (Error e = put(folder / pathFromUtf8(path), content); e.failed())
            return e;
    return {};
}

// Bytes that look like a file of the given size and differ with the seed; nothing reads them but the checksums.
std::string filler(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    // The shifts below turn a zero state into zero again, so the state must not start at zero; the
    // added 1 sees to that for seed 0. Seed 1 starts at 2654435762, and seed 2 wraps around 32
    // bits to 1013904227. The same seed gives the same bytes on each run.
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xff);
    }
    // Four bytes replace four, so the size stays as asked. This needs a size of at least 4: a
    // shorter string would grow to 4 bytes.
    bytes.replace(0, 4, "MPQ\x1a");
    return bytes;
}

// Entries are only registered in the loop; libzip reads their bytes and writes the archive in
// zip_close. Each failure after the open discards the archive, which releases it without writing
// it.
Error writeZip(const fs::path& file, const FileList& entries)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    int code = 0;
    // ZIP_EXCL makes an existing file an error, so an archive is never extended by mistake. When
    // the open fails there is no archive to ask for a message, hence the bare error number.
    zip_t* archive = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (archive == nullptr)
        return Error("create " + file.string() + ": libzip error " + std::to_string(code));
    for (const auto& [name, content] : entries) {
        // The final 0 tells libzip not to free the buffer, which belongs to the string in
        // `entries`.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A successful zip_file_add hands the source over to the archive. After a failed one
            // it still belongs to this function and has to be freed here.
            if (source != nullptr)
                zip_source_free(source);
            // The message belongs to the archive, so it is copied before the discard frees it.
            const std::string reason = zip_strerror(archive);
            zip_discard(archive);
            return Error("add " + name + " to " + file.string() + ": " + reason);
        }
    }
    // The sources point into `entries`, which outlive the close that reads them.
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be discarded, again after
        // its message is copied.
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        return Error("write " + file.string() + ": " + reason);
    }
    return {};
}

// The folder is only a path prefix, while the title names both files and the .lua line that the
// .toc loads. The two can differ: the GitHub-like archive uses "orvane-demo-DemoMinimap-5e1f0c2"
// as the folder and "DemoMinimap" as the title, since GitHub's archives wrap a repository in such
// a folder.
FileList addonFiles(const std::string& folder, const std::string& title, const std::string& version)
{
    return {
        {folder + "/" + title + ".toc", "## Interface: 30300\n## Title: " + title + "\n## Version: " + version +
                                            "\n## Notes: A demo addon of the Orvane demo world\n" + title + ".lua\n"},
        {folder + "/" + title + ".lua", "-- " + title + ": nothing to run, the demo only installs it\n"},
    };
}

// Gives an object whose "pages" list runs from the newest date to the oldest. The bodies are
// Markdown, with \n\n between paragraphs.
std::string newsJson()
{
    using nlohmann::json;
    const json pages = json::array({
        {{"slug", "welcome-to-the-demo"},
         {"title", "Welcome to the Orvane demo world"},
         {"published_at", "2026-12-14T18:00:00Z"},
         {"body", "Everything in this window comes from a **server on your own machine**: the signed manifest, "
                  "these news, the addon catalogue and the client files.\n\n"
                  "## Try it\n\n"
                  "1. Open the *Client* tab, press **SELECT CLIENT** and choose the demo game folder.\n"
                  "2. Watch the launcher validate it, find the patch outdated and install it.\n"
                  "3. Press **PLAY**: a stand-in game reports in the terminal what it was given.\n\n"
                  "Saved accounts, addons and the SERVER menu work too."}},
        {{"slug", "maintenance-thursday"},
         {"title", "Maintenance on Thursday"},
         {"published_at", "2026-12-10T09:30:00Z"},
         {"body", "The realms restart at **06:00 server time** for about an hour.\n\n"
                  "- Characters stay where they logged out\n"
                  "- The *PTR* realm comes back first"}},
        {{"slug", "patch-t-notes"},
         {"title", "Patch T: new client files"},
         {"published_at", "2026-12-01T12:00:00Z"},
         {"body", "A new `patch-T.mpq` and the server addon are out. The launcher installs them for you; "
                  "there is nothing to download by hand."}},
    });
    return json{{"pages", pages}}.dump(2) + "\n";
}

// Each file_name must match an archive that makeWorld writes as
// API/Addons/Lichking/<name>/<name>.zip, so a new entry here needs its name in that loop too. The
// third entry lists only "Cata", which gives the launcher's expansion filter something to leave
// out.
std::string catalogueJson()
{
    using nlohmann::json;
    return json::array({
                           {{"title", "Demo Bag Sorter"},
                            {"file_name", "DemoBagSorter"},
                            {"description", "Sorts your bags with one click."},
                            {"expansion", json::array({"Lichking"})}},
                           {{"title", "Demo Quest Helper"},
                            {"file_name", "DemoQuestHelper"},
                            {"description", "Shows where the next quest objective is."},
                            {"expansion", json::array({"Lichking", "Cata"})}},
                           {{"title", "A Cataclysm-only addon"},
                            {"file_name", "DemoCataOnly"},
                            {"description", "Not for 3.3.5a: the launcher leaves it out."},
                            {"expansion", json::array({"Cata"})}},
                       })
               .dump(2) +
           "\n";
}

// A fixed answer in the form of GitHub's repository search: the server ignores the query, so every
// search finds this one repository. The full_name and default_branch have to agree with the
// archive stored at repos/orvane-demo/DemoMinimap/zipball/main, and total_count with the number of
// items.
std::string searchJson()
{
    using nlohmann::json;
    return json{{"total_count", 1},
                {"items", json::array({{{"full_name", "orvane-demo/DemoMinimap"},
                                        {"name", "DemoMinimap"},
                                        {"description", "A square minimap for the 3.3.5a client (demo)."},
                                        {"html_url", "https://github.com/orvane-demo/DemoMinimap"},
                                        {"default_branch", "main"},
                                        {"updated_at", "2026-11-30T12:00:00Z"},
                                        {"archived", false},
                                        {"size", 12}}})}}
               .dump(2) +
           "\n";
}

// Reports each start of the game instead of running one: the launcher starts "wine Wow.exe" in the game folder,
// with its output going nowhere, so the report goes to a file the terminal follows.
std::string wineStandIn(const fs::path& log)
{
    std::string quoted = log.string();
    // The path ends up between single quotes in the script, where a quote cannot be escaped
    // directly. Each one therefore closes the string, adds an escaped quote and opens the string
    // again: /tmp/it's/log becomes '/tmp/it'\''s/log'.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\'')
            escaped += "'\\''";
        else
            escaped += c;
    }
    // The script reads WTF and Data by relative path, so it depends on being started in the game
    // folder. Inside setting(), $1 is the name of the setting; in the report it is the program
    // passed to wine. If Config.wtf sets a name twice the last line wins, while of several
    // realmlist files the first match is shown, or "none" without one. The braces send all the
    // lines to the log through one append, so earlier starts stay in it.
    return "#!/bin/sh\n"
           "# Stand-in for wine in the Orvane demo world: reports what the launcher started instead of a game.\n"
           "log='" +
           escaped +
           "'\n"
           "setting() {\n"
           "    sed -n \"s/^[Ss][Ee][Tt] $1 \\\"\\(.*\\)\\\".*/\\1/p\" WTF/Config.wtf 2>/dev/null | tail -n 1\n"
           "}\n"
           "realmlist=$(cat Data/*/realmlist.wtf 2>/dev/null | sed -n 's/^set realmlist //p' | head -n 1)\n"
           "{\n"
           "    echo \"[demo game] started: $1\"\n"
           "    echo \"[demo game] folder:  $(pwd)\"\n"
           "    echo \"[demo game] realm:   ${realmlist:-none} ($(setting realmName))\"\n"
           "    echo \"[demo game] account: $(setting accountName)\"\n"
           "} >>\"$log\"\n";
}

// Asks the system for a port by binding to one of its choice. The result is not positive when that
// fails, which makeWorld tests.
int freePort()
{
    httplib::Server probe;
    return probe.bind_to_any_port("127.0.0.1");
}

// The order follows what each step needs: the port before any URL, the keys before the statement,
// the release files before the payload that describes them, and the statement and both launcher
// signatures before the envelope.
Result<DemoWorld> makeWorld(const DemoWorldOptions& options)
{
    const fs::path& root = options.folder;
    std::error_code ec;
    // A missing folder passes and is made below. One whose content cannot be read is refused as
    // well, because is_empty then returns false.
    if (fs::exists(root, ec) && !fs::is_empty(root, ec))
        return Result<DemoWorld>::failure(Error(root.string() + " is not empty: a demo world is made in a new folder"));
    fs::create_directories(root, ec);
    if (ec)
        return Result<DemoWorld>::failure(Error("create " + root.string() + ": " + ec.message()));

    DemoWorld world;
    // The port is settled before anything else because it becomes part of the launcher URLs, the
    // manifest's base URL and the settings. A server started later on another port would not be
    // found through them.
    world.port = options.port != 0 ? options.port : freePort();
    if (world.port <= 0)
        return Result<DemoWorld>::failure(Error("no free port on 127.0.0.1"));
    // Kept with its colon, for example ":8443", so the same text serves the URLs and the resolve
    // entries.
    const std::string port = ":" + std::to_string(world.port);
    const std::string updatesUrl = "https://" + std::string(demoUpdatesHost) + port;
    const std::string websiteUrl = "https://" + std::string(demoWebsiteHost) + port;
    const std::string rawUrl = "https://raw.githubusercontent.com" + port;
    const std::string apiUrl = "https://api.github.com" + port;

    // The channel's keys, as the key ceremony makes them (docs/security.md): two root keys of which one signs the
    // keys statement, the manifest key (also the legacy key of launchers from before the statement, the
    // publisher's key) and the release key. An operator would keep the root and release keys offline.
    const auto newKey = [](const fs::path& file) -> Result<publish::KeyPair> {
        Result<publish::KeyPair> pair = publish::generateKeyPair();
        if (!pair.ok())
            return pair;
        // The private half is on disk before the pair is handed back, so no key signs anything
        // unless its file was written.
        if (Error e = platform::writeNewPrivateFile(file, pair.value.privateKey + "\n"); e.failed())
            return Result<publish::KeyPair>::failure(e);
        return pair;
    };
    std::vector<publish::KeyPair> roots;
    for (const char* name : {"root-1.key", "root-2.key"}) {
        Result<publish::KeyPair> made = newKey(root / name);
        if (!made.ok())
            return Result<DemoWorld>::failure(made.error);
        // The public half is copied before the move below empties the pair. Both lists keep the
        // same order, so index 0 is root-1.key in each.
        world.rootPublic.push_back(made.value.publicKey);
        roots.push_back(std::move(made.value));
    }
    const Result<publish::KeyPair> keys = newKey(root / "publisher.key");
    if (!keys.ok())
        return Result<DemoWorld>::failure(keys.error);
    world.publicKey = keys.value.publicKey;
    if (Error e = put(root / pathFromUtf8(demoPublicKeyFile), keys.value.publicKey + "\n"); e.failed())
        return Result<DemoWorld>::failure(e);
    const Result<publish::KeyPair> releaseKey = newKey(root / "release.key");
    if (!releaseKey.ok())
        return Result<DemoWorld>::failure(releaseKey.error);
    world.releasePublic = releaseKey.value.publicKey;
    // Taken once, so the expiry of the statement and that of the manifest count from the same
    // moment.
    const auto now = std::chrono::system_clock::now();
    KeysStatement statement;
    statement.Version = 1;
    // 24 * 365 is 8760 hours, far beyond the manifest's 30 days (720 hours), so in a world that is
    // kept the manifest expires first.
    statement.Expires = publish::expiryAfter(now, std::chrono::hours(24 * 365));
    // Both root keys are listed although only roots[0] signs below. The settings at the end repeat
    // these keys with a root_threshold of 1, so a change to either place has to be made in the
    // other.
    statement.Root = {world.rootPublic, 1};
    statement.Manifest = {{world.publicKey}, 1};
    statement.Release = {{world.releasePublic}, 1};
    const Result<SignedStatement> signedStatement =
        publish::signStatement(keysStatementJson(statement), {roots[0].privateKey});
    if (!signedStatement.ok())
        return Result<DemoWorld>::failure(signedStatement.error);
    // The same list goes to the keys file and into the envelope, so both carry the identical
    // signed statement.
    const std::vector<SignedStatement> statements = {signedStatement.value};
    if (Error e = put(root / pathFromUtf8(demoKeysFile), publish::statementsJson(statements)); e.failed())
        return Result<DemoWorld>::failure(e);

    // The server's certificate authority, valid long enough for a world made once and kept.
    std::vector<std::string> hosts = {std::string(demoUpdatesHost), std::string(demoWebsiteHost)};
    // A new host has to join the list before the certificate is made, since the certificate and
    // the resolve entries both take their names from it.
    for (std::string_view host : addonHosts)
        hosts.emplace_back(host);
    const tls::ServerCertificates certificates =
        tls::makeServerCertificates(hosts, "Orvane demo world", std::chrono::hours(24 * 825));
    if (Error e = put(root / pathFromUtf8(demoCaCertificate), certificates.caCertificatePem); e.failed())
        return Result<DemoWorld>::failure(e);
    if (Error e = put(root / pathFromUtf8(demoServerCertificate), certificates.serverCertificatePem); e.failed())
        return Result<DemoWorld>::failure(e);
    // The server's key goes through the same private-file writer as the signing keys, unlike the
    // certificates, which put stores as ordinary files.
    if (Error e = platform::writeNewPrivateFile(root / pathFromUtf8(demoServerKey), certificates.serverKeyPem);
        e.failed())
        return Result<DemoWorld>::failure(e);
    if (Error e = put(root / pathFromUtf8(demoPortFile), std::to_string(world.port) + "\n"); e.failed())
        return Result<DemoWorld>::failure(e);

    // The release: a new patch archive and two of the server's addons.
    const fs::path releaseFolder = root / pathFromUtf8(demoReleaseFolder);
    // 3 << 20 is 3145728 bytes from seed 2. The game folder gets the same file name with 1 << 20,
    // or 1048576 bytes, from seed 1, so the two differ in size and content and the launcher has a
    // patch to install.
    FileList releaseFiles = {{"Data/patch-T.mpq", filler(3 << 20, 2)}};
    for (const auto& file : addonFiles("Interface/AddOns/Orvane", "Orvane", "2.5"))
        releaseFiles.push_back(file);
    for (const auto& file : addonFiles("Interface/AddOns/OrvaneHeroicUI", "OrvaneHeroicUI", "1.4"))
        releaseFiles.push_back(file);
    if (Error e = putAll(releaseFolder, releaseFiles); e.failed())
        return Result<DemoWorld>::failure(e);

    const fs::path site = root / pathFromUtf8(demoSiteFolder);
    // This has to stay the folder used in the next statement with a slash in front: the manifest's
    // base URL is built from it, and the server maps a URL path straight onto the site folder.
    const std::string filesPath = "/downloads/orvane/v2/files";
    // The same in-memory files are written a second time, so the served copies match the release
    // folder that the payload is built from.
    if (Error e = putAll(site / "downloads/orvane/v2/files", releaseFiles); e.failed())
        return Result<DemoWorld>::failure(e);
    // Each platform's release, signed by the release key.
    const auto release = [&](const fs::path& program, const std::string& path,
                             bool windows) -> Result<publish::LauncherRelease> {
        // The path is relative with forward slashes because it serves as the file's place below
        // the site and as the end of its URL. A given program is copied there; an empty one gets a
        // placeholder text.
        if (!program.empty()) {
            fs::create_directories((site / path).parent_path(), ec);
            if (!fs::copy_file(program, site / path, ec))
                return Result<publish::LauncherRelease>::failure(
                    Error("copy " + pathToUtf8(program) + ": " + (ec ? ec.message() : "not copied")));
        } else if (Error e = put(site / path, "A launcher release of the demo world: never downloaded, as it is the "
                                              "version that runs.\n");
                   e.failed()) {
            return Result<publish::LauncherRelease>::failure(e);
        }
        // The description is taken from the copy in the site folder, so its size and checksum are
        // those of the file the server hands out, placeholder or not.
        Result<publish::LauncherRelease> described =
            publish::describeLauncher(site / path, options.launcherVersion, updatesUrl + "/" + path);
        if (!described.ok())
            return described;
        // Only the version, size and checksum are carried over for signing, with the platform name
        // passed beside them. The download URL is not among what signRelease receives.
        LauncherRelease signedRelease;
        signedRelease.Version = described.value.version;
        signedRelease.Size = described.value.size;
        signedRelease.SHA256 = described.value.sha256;
        Result<std::vector<KeySignature>> signatures =
            publish::signRelease(releasePlatformName(windows), signedRelease, {releaseKey.value.privateKey});
        if (!signatures.ok())
            return Result<publish::LauncherRelease>::failure(signatures.error);
        described.value.signatures = std::move(signatures.value);
        return described;
    };
    // The Linux path adds "linux-", which keeps the two apart: version 1.2.0 gives
    // orvane-launcher-1.2.0 and orvane-launcher-linux-1.2.0. With one shared name the second
    // release would meet the first one's file.
    const std::string launcherPath = "downloads/orvane/launcher/orvane-launcher-" + options.launcherVersion;
    const Result<publish::LauncherRelease> launcher = release(options.launcherFile, launcherPath, true);
    if (!launcher.ok())
        return Result<DemoWorld>::failure(launcher.error);
    const Result<publish::LauncherRelease> linuxLauncher = release(
        options.linuxLauncherFile, "downloads/orvane/launcher/orvane-launcher-linux-" + options.launcherVersion, false);
    if (!linuxLauncher.ok())
        return Result<DemoWorld>::failure(linuxLauncher.error);

    publish::BuildOptions build;
    build.folder = releaseFolder;
    build.baseUrl = updatesUrl + filesPath;
    build.version = "demo-1";
    build.launcher = launcher.value;
    build.launcherLinux = linuxLauncher.value;
    // The default environment below has to name one of these entries by its first field. The logon
    // hosts are in neither the certificate nor the resolve list, as this world answers no logon.
    build.realms.realms = {
        {"live", "Orvane", std::string(demoLogonHost), "Orvane"},
        {"ptr", "Orvane PTR", "ptr." + std::string(demoLogonHost), "Orvane PTR"},
    };
    build.realms.defaultEnvironment = "live";
    // Binds the manifest to the host name, without the port, and to the channel that the settings
    // also name; a change of demoChannel reaches both.
    build.freshness = publish::Freshness{1, publish::expiryAfter(now, std::chrono::hours(24 * demoManifestDays)),
                                         std::string(demoUpdatesHost), std::string(demoChannel)};
    const Result<publish::Payload> payload = publish::buildPayload(build);
    if (!payload.ok())
        return Result<DemoWorld>::failure(payload.error);
    // The text is made once, and the same string is first checked and then signed, so what gets
    // signed is exactly what was checked.
    const std::string payloadText = publish::payloadJson(payload.value);
    if (Error e = publish::checkLauncherAccepts(payloadText); e.failed())
        return Result<DemoWorld>::failure(e);
    // The same private key is passed twice, alone and in a list, because one pair fills both the
    // legacy and the manifest role here.
    const Result<std::string> envelope =
        publish::makeSignedEnvelope(payloadText, {keys.value.privateKey, {keys.value.privateKey}, statements});
    if (!envelope.ok())
        return Result<DemoWorld>::failure(envelope.error);
    if (Error e = put(site / "downloads/orvane/v2/manifest.json", envelope.value + "\n"); e.failed())
        return Result<DemoWorld>::failure(e);

    // The website's news; the server ignores the query ("?type=news").
    if (Error e = put(site / "api/pages", newsJson()); e.failed())
        return Result<DemoWorld>::failure(e);

    // The addon catalogue on the raw-content host, and a repository search on the API host.
    const fs::path catalogue = site / pathFromUtf8(cataloguePath.substr(1));
    if (Error e = put(catalogue / "API/Maddons.json", catalogueJson()); e.failed())
        return Result<DemoWorld>::failure(e);
    // The loop variable is a std::string so that name + ".zip" concatenates; the list itself holds
    // plain character arrays. Inside each archive the addon sits in a folder of its own name.
    for (const std::string name : {"DemoBagSorter", "DemoQuestHelper", "DemoCataOnly"})
        if (Error e =
                writeZip(catalogue / "API/Addons/Lichking" / name / (name + ".zip"), addonFiles(name, name, "1.0"));
            e.failed())
            return Result<DemoWorld>::failure(e);
    // All the host names share one site tree, because the server looks only at the request path.
    // The paths of the different hosts must therefore not collide.
    if (Error e = put(site / "search/repositories", searchJson()); e.failed())
        return Result<DemoWorld>::failure(e);
    if (Error e = writeZip(site / "repos/orvane-demo/DemoMinimap/zipball/main",
                           addonFiles("orvane-demo-DemoMinimap-5e1f0c2", "DemoMinimap", "0.9"));
        e.failed())
        return Result<DemoWorld>::failure(e);

    // The game folder: the client a player would select, one patch behind.
    const fs::path game = root / pathFromUtf8(demoGameFolder);
    pe::PeImageOptions exe;
    exe.version = {3, 3, 5, 12340};
    // No file is put into Interface/AddOns, so it has to be made explicitly. The game folder
    // itself must also exist before Wow.exe is written into it.
    fs::create_directories(game / "Data/enUS", ec);
    fs::create_directories(game / "Interface/AddOns", ec);
    if (ec)
        return Result<DemoWorld>::failure(Error("create " + game.string() + ": " + ec.message()));
    pe::writeImageFile((game / "Wow.exe").string(), pe::buildPeImage(exe).bytes);
    if (Error e = putAll(game, {{"Data/patch-T.mpq", filler(1 << 20, 1)},
                                {"Data/enUS/realmlist.wtf", "set realmlist logon.example.org\n"},
                                {"WTF/Config.wtf", "SET locale \"enUS\"\nSET gxWindow \"1\"\n"}});
        e.failed())
        return Result<DemoWorld>::failure(e);

    // The stand-in for wine, which the demo puts first on the launcher's PATH.
    const fs::path wine = root / pathFromUtf8(demoWineStandIn);
    // The log path is made absolute because the script runs in the game folder, where a relative
    // path would point to a different place.
    if (Error e = put(wine, wineStandIn(fs::absolute(root / pathFromUtf8(demoGameLog)))); e.failed())
        return Result<DemoWorld>::failure(e);
    // A program found through PATH must be executable; these bits amount to rwxr-xr-x.
    fs::permissions(wine,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    ec);

    // What a demo build of the launcher reads.
    nlohmann::json config = {
        {"manifest_base_url", updatesUrl},
        {"manifest_public_key", keys.value.publicKey},
        {"root_public_keys", world.rootPublic},
        {"root_threshold", 1},
        {"update_channel", std::string(demoChannel)},
        {"news_base_url", websiteUrl},
        {"logon_host", std::string(demoLogonHost)},
        {"addon_catalogue_base_url", rawUrl + std::string(cataloguePath)},
        {"addon_catalogue_page", "https://github.com/orvane/maddons-catalogue"},
        {"github_api_url", apiUrl},
        {"ca_file", std::string(demoCaCertificate)},
    };
    nlohmann::json resolve = nlohmann::json::array();
    for (const std::string& host : hosts)
        resolve.push_back(host + port + ":127.0.0.1");
    config["resolve"] = resolve;
    // Written last, so a run that returned an error earlier leaves no settings file. Of the keys
    // it holds only public halves.
    if (Error e = put(root / pathFromUtf8(demoConfigFileName), config.dump(2) + "\n"); e.failed())
        return Result<DemoWorld>::failure(e);
    return {world, {}};
}

} // namespace

Result<DemoWorld> makeDemoWorld(const DemoWorldOptions& options)
{
    // Some calls above report by exception instead of an Error, such as fs::absolute without an
    // error code or a failed allocation. They are turned into a failure here, so callers have one
    // way to check.
    try {
        return makeWorld(options);
    } catch (const std::exception& e) {
        return Result<DemoWorld>::failure(Error(std::string("make the demo world: ") + e.what()));
    }
}

} // namespace orvane::site
