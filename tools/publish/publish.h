#pragma once

#include "base/error.h"
#include "core/manifest/manifest.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the server's publisher needs to make the signed manifest the launcher trusts: keys, signatures, the
// payload built from a folder of client files, and the envelope around it. Tests use it to make manifests too.
namespace orvane::publish {

// Both halves of an Ed25519 key as standard Base64 text of their 32 raw bytes: the private key is the seed of
// RFC 8032, the public key the 44-character text the launcher is built with.
struct KeyPair {
    std::string privateKey;
    std::string publicKey;
};

Result<KeyPair> generateKeyPair();

// The public key that belongs to a private key; fails when the text is not Base64 of 32 bytes.
Result<std::string> publicKeyOf(std::string_view privateKey);

// The public key as a PEM "PUBLIC KEY" block (SubjectPublicKeyInfo), the standard file form that `openssl pkey
// -pubin` reads; a key file of that form can never be mistaken for the private key.
Result<std::string> publicKeyPem(std::string_view publicKey);
bool holdsPublicKey(std::string_view keyFileText);
// The Ed25519 key of a PEM "PUBLIC KEY" block, text before or after it ignored, as the 44-character text.
Result<std::string> publicKeyFromPem(std::string_view pem);

// The 64-byte pure Ed25519 signature of the bytes (deterministic: the same key and bytes give the same signature).
Result<std::string> sign(std::string_view bytes, std::string_view privateKey);

// {"payload": Base64 of the bytes, "signature": Base64 of their signature}. The payload is signed exactly as
// given, so the bytes may be anything, valid JSON or not.
Result<std::string> makeEnvelope(std::string_view payload, std::string_view privateKey);

// The payload bytes of an envelope whose signature verifies under the public key.
Result<std::string> openEnvelope(std::string_view envelope, std::string_view publicKey);

struct FileEntry {
    std::string path; // relative, "/"-separated
    std::string url;
    std::string sha256; // 64 lower-case hexadecimal digits
    std::int64_t size = 0;

    friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

struct LauncherRelease {
    std::string version;
    std::string url;
    std::string sha256;
    std::int64_t size = 0;
    // The release keys' signatures over its release statement (core/manifest/trust.h); left out of the JSON when
    // there are none.
    std::vector<KeySignature> signatures{};

    friend bool operator==(const LauncherRelease&, const LauncherRelease&) = default;
};

struct Realm {
    std::string id;
    std::string name;
    std::string realmlist; // "host:port"
    std::string realmName;

    friend bool operator==(const Realm&, const Realm&) = default;
};

// What keeps a manifest from being replayed, frozen or taken by another server's or channel's launchers. A payload
// made for launchers that check keys statements carries all four; one without them is one that older launchers
// read (and newer ones only until they have taken one with them).
struct Freshness {
    std::int64_t sequence = 1; // rises with every publish
    std::string expires;       // RFC 3339, as expiryAfter writes it
    std::string server;        // the host name of the update address, in lower case
    std::string channel = "live";

    friend bool operator==(const Freshness&, const Freshness&) = default;
};

struct Payload {
    std::string version;
    std::vector<FileEntry> files;
    std::optional<LauncherRelease> launcher;      // the Windows program ("launcher")
    std::optional<LauncherRelease> launcherLinux; // the Linux program ("launcher_linux")
    std::vector<Realm> realms;                    // left out of the JSON when empty
    std::string defaultEnvironment;               // left out of the JSON when empty
    std::optional<Freshness> freshness{};         // "sequence", "expires", "server" and "channel"

    friend bool operator==(const Payload&, const Payload&) = default;
};

// The payload as JSON text. Never fails: text that is not valid UTF-8 comes out with U+FFFD in its place.
std::string payloadJson(const Payload& payload);

// Catches signing the wrong file: fails unless the text is a JSON object with a non-empty "version" and a "files"
// list whose entries have a "path", a "url", a 64-digit lower-case "sha256" and a non-negative integer "size".
Error checkPayload(std::string_view json);

// The launcher's own decoding and validation of the payload (the same code, linked from the core): the managed-file
// allowlist and name rules, the size limit, the realms, the default environment and the launcher release. Fails
// with "the launcher refuses this manifest: <the launcher's reason>", which names the rule and the file.
Error checkLauncherAccepts(std::string_view json);

// "base/escaped/path": the base address without its trailing "/" and each segment of the path percent-escaped, so
// that spaces, "#", "?" and non-ASCII names reach the web server intact.
std::string fileUrl(std::string_view baseUrl, std::string_view relativePath);

// Every regular file under the folder (symbolic links to files included, links to folders not followed), sorted
// by their "/"-separated relative path, with size, SHA-256 and address. Fails on an empty folder, which is far
// more likely a wrong path than a release.
Result<std::vector<FileEntry>> scanFolder(const std::filesystem::path& folder, std::string_view baseUrl);

// The launcher release described by its file, which gives the size and SHA-256; the file is not checked
// (describeLauncherProgram in publish/launcher_program.h checks that it is the program of that version).
Result<LauncherRelease> describeLauncher(const std::filesystem::path& file, std::string version, std::string url);

// Realms and the default environment from JSON text: either an array of realm objects or an object with "realms"
// and/or "default_environment" (and nothing else). Realm objects use the payload's field names; each needs all
// four, a non-empty "id" and "realmlist", and ids must differ.
struct RealmSettings {
    std::vector<Realm> realms;
    std::string defaultEnvironment;
};
Result<RealmSettings> parseRealms(std::string_view json);

struct BuildOptions {
    std::filesystem::path folder;
    std::string baseUrl;
    std::string version;
    std::optional<LauncherRelease> launcher;
    std::optional<LauncherRelease> launcherLinux;
    RealmSettings realms;
    std::optional<Freshness> freshness{};
};

// The payload of a release: the folder's files and the other options, checked for what the launcher needs.
Result<Payload> buildPayload(const BuildOptions& options);

// The file's bytes; "read <path>: <reason>" when it cannot be read.
Result<std::string> readFileBytes(const std::filesystem::path& file);

// Creates or replaces the file with exactly these bytes; "write <path>: <reason>" when that fails.
Error writeFileBytes(const std::filesystem::path& file, std::string_view bytes);

} // namespace orvane::publish
