/*
 * Turns a folder of client files and the publisher's options into the manifest payload, and tests
 * payload text before use. buildPayload checks the options, lets scanFolder size and hash each
 * published file, and returns a Payload that payloadJson writes as text. checkPayload tests the
 * basic shape of such text, while checkLauncherAccepts runs the launcher's own decoder over it.
 * parseRealms and describeLauncher produce parts that a caller puts into BuildOptions beforehand.
 * The functions share no state between calls, and the failures they detect come back as an Error
 * or a failed Result.
 */
#include "publish/publish.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"
#include "core/crypto/sha256.h"
#include "core/manifest/manifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <limits>
#include <set>
#include <utility>

namespace orvane::publish {

namespace fs = std::filesystem;

namespace {

// Failures go through this helper; successes are written out as {value, {}}, where the empty Error
// means that nothing went wrong.
template <typename T> Result<T> fail(Error e)
{
    return Result<T>::failure(std::move(e));
}

// "read /x/y: permission denied": the system's reason, lower-cased like every other message.
Error systemError(const std::string& operation, const fs::path& path, std::error_code ec)
{
    std::string reason = ec.message();
    // Only an ASCII capital in first place changes, so "Permission denied" becomes "permission
    // denied" and the rest of the system's text stays as it is.
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z')
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    return Error::fromSystem(operation + " " + pathToUtf8(path) + ": " + reason, ec);
}

// The C library's reason for the last failed call, or a generic I/O error when it recorded none.
std::error_code lastError(int code)
{
    // A zero code must not pass through: an error_code of 0 means success, and the message would
    // then give success as the reason for a failure.
    return code != 0 ? std::error_code(code, std::generic_category()) : std::make_error_code(std::errc::io_error);
}

// Walks the text rune by rune, each step advancing by the length just decoded, and stops at the
// first invalid sequence. Empty text counts as valid.
bool isValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const DecodedRune rune = decodeUtf8(s, i);
        if (!rune.valid)
            return false;
        i += rune.length;
    }
    return true;
}

// The unreserved characters of RFC 3986; everything else is escaped, which every server decodes the same way.
bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Uses the error_code form of file_size, so a missing or unreadable file becomes a "stat" error
// instead of an exception.
Result<std::int64_t> fileSize(const fs::path& file)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec)
        return fail<std::int64_t>(systemError("stat", file, ec));
    return {static_cast<std::int64_t>(size), {}};
}

Result<FileEntry> describeFile(const fs::path& file, std::string relative, std::string_view baseUrl)
{
    const Result<std::int64_t> size = fileSize(file);
    if (!size.ok())
        return fail<FileEntry>(size.error);
    Result<std::string> digest = sha256FileHex(file);
    if (!digest.ok())
        return fail<FileEntry>(digest.error);
    // The address must be made before the return statement, which moves the relative path out of
    // its variable.
    std::string url = fileUrl(baseUrl, relative);
    return {{std::move(relative), std::move(url), std::move(digest.value), size.value}, {}};
}

// Null stands for both a missing field and one of another type, so callers test once. The pointer
// refers into the JSON object and is valid only while that object lives unchanged.
const std::string* stringField(const nlohmann::json& object, const char* name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

// The messages have no subject because parseRealms puts the realm's number in front. All four
// fields must be present as text, but only "id" and "realmlist" must also be non-empty.
Result<Realm> parseRealm(const nlohmann::json& json)
{
    if (!json.is_object())
        return fail<Realm>(Error("is not an object"));
    Realm realm;
    const std::pair<const char*, std::string*> fields[] = {
        {"id", &realm.id}, {"name", &realm.name}, {"realmlist", &realm.realmlist}, {"realm_name", &realm.realmName}};
    for (const auto& [name, target] : fields) {
        const std::string* value = stringField(json, name);
        if (!value)
            return fail<Realm>(Error("has no \"" + std::string(name) + "\" text"));
        *target = *value;
    }
    if (realm.id.empty())
        return fail<Realm>(Error("has an empty \"id\""));
    if (realm.realmlist.empty())
        return fail<Realm>(Error("has an empty \"realmlist\""));
    return {std::move(realm), {}};
}

// The parser stores non-negative integers as unsigned, so the upper bound needs its own test:
// 9223372036854775807 passes and 9223372036854775808 does not. Fractions fail, and so does 5.0,
// which is a floating-point number in JSON terms.
bool isNonNegativeInt64(const nlohmann::json& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return value.is_number_integer() && value.get<std::int64_t>() >= 0;
}

// Shared by both launcher entries so that they have the same form. The ordered JSON type keeps the
// fields in the order they are assigned here.
nlohmann::ordered_json releaseJson(const LauncherRelease& release)
{
    nlohmann::ordered_json json;
    json["version"] = release.version;
    json["url"] = release.url;
    json["sha256"] = release.sha256;
    json["size"] = release.size;
    if (!release.signatures.empty()) {
        json["signatures"] = nlohmann::ordered_json::array();
        for (const KeySignature& signature : release.signatures)
            json["signatures"].push_back({{"key", signature.Key}, {"sig", signature.Sig}});
    }
    return json;
}

} // namespace

std::string payloadJson(const Payload& payload)
{
    nlohmann::ordered_json json;
    json["version"] = payload.version;
    // Created as an array up front, so a payload without files still has "files": [] rather than a
    // missing or null field.
    json["files"] = nlohmann::ordered_json::array();
    for (const FileEntry& file : payload.files) {
        nlohmann::ordered_json entry;
        entry["path"] = file.path;
        entry["url"] = file.url;
        entry["sha256"] = file.sha256;
        entry["size"] = file.size;
        json["files"].push_back(std::move(entry));
    }
    if (payload.launcher)
        json["launcher"] = releaseJson(*payload.launcher);
    if (payload.launcherLinux)
        json["launcher_linux"] = releaseJson(*payload.launcherLinux);
    if (!payload.realms.empty()) {
        json["realms"] = nlohmann::ordered_json::array();
        for (const Realm& realm : payload.realms) {
            nlohmann::ordered_json entry;
            entry["id"] = realm.id;
            entry["name"] = realm.name;
            entry["realmlist"] = realm.realmlist;
            entry["realm_name"] = realm.realmName;
            json["realms"].push_back(std::move(entry));
        }
    }
    if (!payload.defaultEnvironment.empty())
        json["default_environment"] = payload.defaultEnvironment;
    // The four fields are written together or not at all.
    if (payload.freshness) {
        json["sequence"] = payload.freshness->sequence;
        json["expires"] = payload.freshness->expires;
        json["server"] = payload.freshness->server;
        json["channel"] = payload.freshness->channel;
    }
    // Indents by two spaces and writes non-ASCII characters as themselves. The replace handler is
    // what keeps dump from throwing on invalid UTF-8.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Error checkPayload(std::string_view text)
{
    // With exceptions turned off, malformed text yields a discarded value, which has to be tested
    // before anything else is asked of it.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded())
        return Error("payload is not JSON");
    if (!json.is_object())
        return Error("payload is not a JSON object");
    const std::string* version = stringField(json, "version");
    if (!version || version->empty())
        return Error("payload has no \"version\" text");
    const auto files = json.find("files");
    if (files == json.end() || !files->is_array())
        return Error("payload has no \"files\" list");
    for (std::size_t i = 0; i < files->size(); ++i) {
        const nlohmann::json& file = (*files)[i];
        // Messages count from 1, so files[0] is reported as "payload file 1".
        const std::string context = "payload file " + std::to_string(i + 1);
        if (!file.is_object())
            return Error(context + " is not an object");
        for (const char* name : {"path", "url"}) {
            const std::string* value = stringField(file, name);
            if (!value || value->empty())
                return Error(context + " has no \"" + name + "\" text");
        }
        const std::string* digest = stringField(file, "sha256");
        if (!digest || digest->size() != 64 || digest->find_first_not_of("0123456789abcdef") != std::string::npos)
            return Error(context + " has no \"sha256\" of 64 lower-case hexadecimal digits");
        const auto size = file.find("size");
        if (size == file.end() || !isNonNegativeInt64(*size))
            return Error(context + " has no non-negative integer \"size\"");
    }
    return {};
}

// Only the verdict is kept; the decoded manifest is dropped.
Error checkLauncherAccepts(std::string_view json)
{
    const Result<Manifest> manifest = acceptManifestPayload(json);
    if (!manifest.ok())
        return Error::wrap("the launcher refuses this manifest", manifest.error);
    return {};
}

std::string fileUrl(std::string_view baseUrl, std::string_view relativePath)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // Removes every trailing slash, so "base", "base/" and "base//" give the same addresses once
    // the single slash is added below.
    while (!baseUrl.empty() && baseUrl.back() == '/')
        baseUrl.remove_suffix(1);
    std::string url(baseUrl);
    url += '/';
    for (const char ch : relativePath) {
        // Plain char may be signed, and a negative value would index outside the digits table
        // after the shift.
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || c == '/') {
            url += ch;
        } else {
            // Each byte is escaped on its own: a space (0x20) becomes "%20", and "é", two bytes in
            // UTF-8, becomes "%C3%A9". A percent sign becomes "%25", so the path must arrive
            // unescaped.
            url += '%';
            url += digits[c >> 4];
            url += digits[c & 0x0f];
        }
    }
    return url;
}

Result<std::vector<FileEntry>> scanFolder(const fs::path& folder, std::string_view baseUrl)
{
    using Files = std::vector<FileEntry>;
    std::error_code ec;
    // Follows links, so the top folder itself may be a symbolic link, unlike the folders below it.
    const fs::file_status status = fs::status(folder, ec);
    if (ec)
        return fail<Files>(systemError("stat", folder, ec));
    if (!fs::is_directory(status))
        return fail<Files>(Error(pathToUtf8(folder) + " is not a folder"));

    Files files;
    // Folders still to read, each with its "/"-separated path relative to the top.
    std::vector<std::pair<fs::path, std::string>> pending{{folder, ""}};
    while (!pending.empty()) {
        // Takes the pair out by value, since the loop below appends to the same vector and could
        // invalidate a reference into it. For "data/a.txt", the top pass queues the folder with
        // prefix "data", and a later pass joins prefix and name.
        const auto [dir, prefix] = std::move(pending.back());
        pending.pop_back();
        // A failed open or increment leaves the iterator at the end, just like a finished folder;
        // the test of ec after the loop tells the two apart.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& path = it->path();
            const std::string name = pathToUtf8(path.filename());
            const std::string relative = prefix.empty() ? name : prefix + "/" + name;
            if (!isValidUtf8(name))
                return fail<Files>(Error("file name is not UTF-8: " + quote(relative)));
            // A backslash is a separator to the launcher on Windows, so the file would land somewhere else.
            if (name.find('\\') != std::string::npos)
                return fail<Files>(Error("file name has a backslash: " + quote(relative)));

            // Kept apart from ec, which the loop condition and the test after the loop read as the
            // state of the folder walk.
            std::error_code entryError;
            const fs::file_status linkStatus = it->symlink_status(entryError);
            if (entryError)
                return fail<Files>(systemError("stat", path, entryError));
            // Looks at the entry itself, not at a link's target, so a link to a folder is not
            // queued and a link back to a parent cannot make the walk endless.
            if (fs::is_directory(linkStatus)) {
                pending.emplace_back(path, relative);
                continue;
            }
            // Links to files are published as the files they point at; a broken link fails here.
            const fs::file_status target = fs::is_symlink(linkStatus) ? it->status(entryError) : linkStatus;
            if (entryError)
                return fail<Files>(systemError("stat", path, entryError));
            // Links to folders end up here, as do sockets, pipes and devices, and are skipped
            // without an error.
            if (!fs::is_regular_file(target))
                continue;
            Result<FileEntry> entry = describeFile(path, relative, baseUrl);
            if (!entry.ok())
                return fail<Files>(entry.error);
            files.push_back(std::move(entry.value));
        }
        if (ec)
            return fail<Files>(systemError("read folder", dir, ec));
    }
    // Folders alone do not count: a tree of empty subfolders fails too.
    if (files.empty())
        return fail<Files>(Error(pathToUtf8(folder) + " holds no files"));
    // Directory order is unspecified, so sorting makes the same tree give the same list. Paths
    // compare byte by byte: "a-b" comes before "a/b" because "-" is 0x2D and "/" is 0x2F.
    std::sort(files.begin(), files.end(), [](const FileEntry& a, const FileEntry& b) { return a.path < b.path; });
    return {std::move(files), {}};
}

Result<LauncherRelease> describeLauncher(const fs::path& file, std::string version, std::string url)
{
    const Result<std::int64_t> size = fileSize(file);
    if (!size.ok())
        return fail<LauncherRelease>(size.error);
    Result<std::string> digest = sha256FileHex(file);
    if (!digest.ok())
        return fail<LauncherRelease>(digest.error);
    // Leaves the signatures at their default, an empty list.
    return {{std::move(version), std::move(url), std::move(digest.value), size.value}, {}};
}

Result<RealmSettings> parseRealms(std::string_view text)
{
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded())
        return fail<RealmSettings>(Error("realms are not JSON"));

    RealmSettings settings;
    // Points at the array to read: the whole document, or the "realms" member of an object. Null
    // means an object without that member, which is valid and gives no realms.
    const nlohmann::json* list = &json;
    if (json.is_object()) {
        // A misspelt key would otherwise publish no realms without a word.
        for (const auto& [key, value] : json.items())
            if (key != "realms" && key != "default_environment")
                return fail<RealmSettings>(Error("unknown key " + quote(key) + " in the realms object"));
        const auto realms = json.find("realms");
        list = realms != json.end() ? &*realms : nullptr;
        if (const auto environment = json.find("default_environment"); environment != json.end()) {
            if (!environment->is_string())
                return fail<RealmSettings>(Error("\"default_environment\" is not text"));
            settings.defaultEnvironment = environment->get<std::string>();
        }
    }
    if (list && !list->is_array())
        return fail<RealmSettings>(Error("realms are neither a list nor an object with a \"realms\" list"));

    std::set<std::string> ids;
    for (std::size_t i = 0; list && i < list->size(); ++i) {
        Result<Realm> realm = parseRealm((*list)[i]);
        if (!realm.ok())
            return fail<RealmSettings>(Error::wrap("realm " + std::to_string(i + 1), realm.error));
        // Ids are compared exactly, so two that differ only in case count as different.
        if (!ids.insert(realm.value.id).second)
            return fail<RealmSettings>(Error("realm id " + quote(realm.value.id) + " appears twice"));
        settings.realms.push_back(std::move(realm.value));
    }
    return {std::move(settings), {}};
}

Result<Payload> buildPayload(const BuildOptions& options)
{
    if (options.version.empty())
        return fail<Payload>(Error("the content version is empty"));
    const std::string base = asciiLower(options.baseUrl);
    if (!(base.starts_with("https://") && base.size() > 8) && !(base.starts_with("http://") && base.size() > 7))
        return fail<Payload>(Error("base address " + quote(options.baseUrl) + " is not an http or https address"));
    // Command-line text has not been through a JSON parser; keep it from being mangled in the payload.
    for (const std::string* text : {&options.version, &options.baseUrl, &options.realms.defaultEnvironment})
        if (!isValidUtf8(*text))
            return fail<Payload>(Error("not UTF-8: " + quote(*text)));
    // The loop goes over pointers, so comparing one with &options.launcher tells which release a
    // message is about, even when both hold equal values.
    for (const std::optional<LauncherRelease>* release : {&options.launcher, &options.launcherLinux}) {
        if (!*release)
            continue;
        const std::string name = release == &options.launcher ? "the launcher release" : "the Linux launcher release";
        if ((*release)->version.empty() || (*release)->url.empty())
            return fail<Payload>(Error(name + " needs a version and an address"));
        if (!isValidUtf8((*release)->version) || !isValidUtf8((*release)->url))
            return fail<Payload>(Error(name + "'s version or address is not UTF-8"));
    }

    if (const std::optional<Freshness>& f = options.freshness) {
        if (f->sequence < 0)
            return fail<Payload>(Error("the sequence " + std::to_string(f->sequence) + " is negative"));
        // Parsed only to test its form; the payload carries the original text.
        if (!parseRfc3339(f->expires))
            return fail<Payload>(Error("the expiry " + quote(f->expires) + " is not an RFC 3339 time"));
        if (f->server.empty() || f->channel.empty())
            return fail<Payload>(Error("the server and the channel must not be empty"));
        if (!isValidUtf8(f->server) || !isValidUtf8(f->channel))
            return fail<Payload>(Error("the server or the channel is not UTF-8"));
    }

    // Comes last because it reads every file: a mistaken option is reported before any hashing
    // starts.
    Result<std::vector<FileEntry>> files = scanFolder(options.folder, options.baseUrl);
    if (!files.ok())
        return fail<Payload>(files.error);
    return {{options.version, std::move(files.value), options.launcher, options.launcherLinux, options.realms.realms,
             options.realms.defaultEnvironment, options.freshness},
            {}};
}

Result<std::string> readFileBytes(const fs::path& file)
{
    std::ifstream in;
    errno = 0;
    in.open(file, std::ios::binary);
    if (!in)
        return fail<std::string>(systemError("read", file, lastError(errno)));
    std::string bytes;
    std::array<char, 64 * 1024> chunk;
    while (true) {
        // istream::read turns a failed read into the bad bit, where stream iterators would throw.
        errno = 0;
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // Saved at once, since the append below may allocate and change errno.
        const int code = errno;
        // The last read is usually short and sets the fail bit, yet its bytes count. A file of
        // exactly 64 KiB takes a second read that adds nothing.
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        // Must be tested before the plain stream test, which is also false at a normal end of file
        // and would return a truncated text as success.
        if (in.bad())
            return fail<std::string>(systemError("read", file, lastError(code)));
        if (!in)
            return {std::move(bytes), {}};
    }
}

Error writeFileBytes(const fs::path& file, std::string_view bytes)
{
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only here. The destructor would flush
    // too, but could not report the failure.
    if (out)
        out.close();
    if (!out)
        return systemError("write", file, lastError(errno));
    return {};
}

} // namespace orvane::publish
