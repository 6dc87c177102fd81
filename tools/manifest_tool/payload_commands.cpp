// The publish's commands: build the payload, sign it into the envelope, verify the envelope as launchers will.

#include "manifest_tool/tool.h"

#include "publish/keys.h"
#include "publish/launcher_program.h"
#include "publish/publish.h"
#include "publish/release_signature.h"
#include "publish/statements.h"
#include "publish/trust_report.h"

#include "core/crypto/base64.h"
#include "core/manifest/manifest.h"
#include "core/manifest/trust.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>

namespace orvane::publish::tool {

namespace {

using Clock = std::chrono::system_clock;

// A release address the launcher will use: it refuses anything but HTTPS.
std::optional<std::string> httpsAddressFault(std::string_view option, std::string_view address)
{
    if (asciiLower(address.substr(0, 8)) == "https://" && address.size() > 8)
        return std::nullopt;
    return "--" + std::string(option) + " must be an https:// address (the launcher refuses any other), not " +
           quote(address);
}

// The options of one platform's launcher release and the program its file must be.
struct ReleaseOptions {
    // The first four fields are option names without their leading dashes, used both to look the
    // options up and to spell them in the messages.
    std::string_view version;
    std::string_view url;
    std::string_view file;
    std::string_view signature;
    // Handed to describeLauncherProgram along with the file, so that each platform's options are
    // held to their own program format.
    ProgramFormat format;
    std::string_view name;
    // Selects the platform name that the release's signatures are matched against, so it must
    // agree with the format above.
    bool windows;
};

constexpr ReleaseOptions windowsRelease{"launcher-version",
                                        "launcher-url",
                                        "launcher-file",
                                        "launcher-signature",
                                        ProgramFormat::pe,
                                        "launcher release",
                                        true};
constexpr ReleaseOptions linuxRelease{"linux-launcher-version",
                                      "linux-launcher-url",
                                      "linux-launcher-file",
                                      "linux-launcher-signature",
                                      ProgramFormat::elf,
                                      "Linux launcher release",
                                      false};

// The release the options describe, if any, with the signatures of its .sig file; a status other than 0 when they
// are incomplete, the file is not the launcher program of that version or the signatures are of another release.
int readRelease(const Options& options, const ReleaseOptions& names, std::optional<LauncherRelease>& release)
{
    const std::string* version = option(options, names.version);
    const std::string* url = option(options, names.url);
    const std::string* file = option(options, names.file);
    const std::string* signature = option(options, names.signature);
    // With none of the three options given there is no release: the status is 0 and the caller's
    // optional stays empty. A signature alone is an error rather than ignored, as there would be
    // nothing for it to sign.
    if (!version && !url && !file) {
        if (signature)
            return usageError("--" + std::string(names.signature) + " goes with --" + std::string(names.version) +
                                  ", --" + std::string(names.url) + " and --" + std::string(names.file),
                              "build");
        return 0;
    }
    // Reached when at least one of the three was given, so this catches one or two of them, such
    // as a version and URL without the file.
    if (!version || !url || !file)
        return usageError("--" + std::string(names.version) + ", --" + std::string(names.url) + " and --" +
                              std::string(names.file) + " go together",
                          "build");
    // Only a build with --server insists on the signature file. Without --server an unsigned
    // release goes through, and its signatures stay as describeLauncherProgram left them.
    if (!signature && given(options, "server"))
        return usageError("a payload for launchers that check keys statements (--server) needs --" +
                              std::string(names.signature) +
                              " FILE.sig (sign-release) for its release: they refuse an unsigned one",
                          "build");
    // The description comes from the program file itself together with the version and URL of the
    // options. The signatures are later compared with this result, so it has to exist before the
    // .sig file is judged.
    Result<LauncherRelease> described = describeLauncherProgram(pathFromUtf8(*file), names.format, *version, *url);
    if (!described.ok())
        return failure(Error::wrap(std::string(names.name), described.error));
    if (signature) {
        const Result<std::string> text = readText(*signature);
        if (!text.ok())
            return failure(text.error);
        Result<ReleaseSignatures> signatures = parseReleaseSignatures(text.value);
        if (!signatures.ok())
            return failure(Error::wrap(*signature, signatures.error));
        // The signatures are matched with the platform as well as the described release, so a .sig
        // file made for the other platform or another release stops the build here instead of at
        // the launchers.
        if (Error e = checkSignaturesMatch(signatures.value, releasePlatformName(names.windows), described.value);
            e.failed())
            return failure(
                Error::wrap(*signature + " does not sign the " + std::string(names.name) + " " + *version, e));
        // Moved only after the match above, which still needed the parsed signatures whole.
        described.value.signatures = std::move(signatures.value.signatures);
    }
    // The output is set as the last step, so on each failing path above the caller's optional is
    // left as it was.
    release = std::move(described.value);
    return 0;
}

// The host name of an update address, as the launcher compares it: lower case, no scheme, port or path.
std::optional<std::string> hostName(std::string_view text)
{
    if (text.empty() || text.find_first_of(":/@?# \t") != std::string_view::npos)
        return std::nullopt;
    return asciiLower(text);
}

// The freshness keys the options ask for; a status other than 0 when they are wrong.
int readFreshness(const Options& options, std::optional<Freshness>& freshness)
{
    const std::string* server = option(options, "server");
    // Without --server the freshness stays empty, which build later takes as the sign to print its
    // warning. The four options that only make sense with it are refused, so that none is silently
    // dropped.
    if (!server) {
        for (const char* name : {"channel", "expires-in", "sequence", "previous"})
            if (given(options, name))
                return usageError("--" + std::string(name) + " goes with --server", "build");
        return 0;
    }
    Freshness f;
    const std::optional<std::string> host = hostName(*server);
    if (!host)
        return usageError("--server is the host name of the update address alone (updates.example.org), not " +
                              quote(*server),
                          "build");
    f.server = *host;
    // When --channel is absent the channel keeps the value a new Freshness starts with. An empty
    // name is refused here because checkSignable would turn the payload down at signing.
    if (const std::string* channel = option(options, "channel")) {
        if (channel->empty())
            return usageError("--channel needs a name (live, beta, ...)", "build");
        f.channel = *channel;
    }
    const Result<std::chrono::seconds> expiresIn = durationOption(options, "expires-in", std::chrono::hours(24 * 7));
    if (!expiresIn.ok())
        return usageError(expiresIn.error.text(), "build");
    // The lifetime runs from the moment of the build, not of the signing, so time spent between
    // the two commands is taken from it. checkSignable refuses the payload once it has run out.
    f.expires = expiryAfter(Clock::now(), expiresIn.value);

    const std::string* previous = option(options, "previous");
    // Equality of the two tests means both or neither was given, and either case is an error: true
    // == true leaves two sources for the number, false == false leaves none. Past this line
    // exactly one is present.
    if (given(options, "sequence") == (previous != nullptr))
        return usageError("--server needs either --sequence N or --previous ENVELOPE (the manifest published last)",
                          "build");
    if (previous) {
        const Result<std::string> text = readText(*previous);
        if (!text.ok())
            return failure(text.error);
        const Result<SignedManifest> envelope = decodeEnvelope(text.value);
        // Each decoding step runs only if the one before it succeeded, and the empty values stand
        // in otherwise. That is why the test below looks at all three results and not just at the
        // last.
        const std::optional<std::string> payload =
            envelope.ok() ? decodeBase64(envelope.value.Payload) : std::optional<std::string>{};
        const Result<Manifest> manifest = payload ? decodeManifestPayload(*payload) : Result<Manifest>{};
        if (!envelope.ok() || !payload || !manifest.ok())
            return failure(Error(*previous + " is not a signed manifest whose payload decodes"));
        // The new payload follows the one published last: a previous sequence of 41 gives 42. A
        // previous manifest without a sequence starts the count at 1.
        f.sequence = manifest.value.Sequence ? *manifest.value.Sequence + 1 : 1;
    } else {
        const Result<std::int64_t> sequence = numberOption(options, "sequence", 0, 0);
        if (!sequence.ok())
            return usageError(sequence.error.text(), "build");
        f.sequence = sequence.value;
    }
    freshness = std::move(f);
    return 0;
}

// The publisher's own checks first, for their plainer messages, then the launcher's.
Error checkForLauncher(std::string_view payload)
{
    if (Error e = checkPayload(payload); e.failed())
        return e;
    return checkLauncherAccepts(payload);
}

// What a launcher that checks keys statements would refuse in a payload signed under the statement in force.
Error checkSignable(const Manifest& m, const KeysStatement& keys, Clock::time_point now)
{
    // The sequence is tested for presence, not for its value, so a sequence of 0 counts as given.
    // The other three keys must not be empty.
    if (!m.Sequence || m.Expires.empty() || m.Server.empty() || m.Channel.empty())
        return Error("the payload has no freshness keys (build --server ...): launchers refuse an envelope with keys "
                     "statements without them");
    if (const std::optional<Clock::time_point> expires = parseRfc3339(m.Expires); expires && now > *expires)
        return Error("the payload expired on " + readableUtcTime(*expires) + ": build it again");
    // The statement's own expiry matters as much as the payload's: a fresh payload signed under an
    // expired statement is still turned down. The comparison is strict, so the exact moment of
    // expiry passes.
    if (const std::optional<Clock::time_point> expires = parseRfc3339(keys.Expires); expires && now > *expires)
        return Error("keys statement version " + std::to_string(keys.Version) + " expired on " +
                     readableUtcTime(*expires) + ": the root key holders make the next one");
    // Both platforms are gone through, Windows first, and a platform without a release is skipped.
    // One release short of signatures fails the whole payload, even when the other is fully
    // signed.
    for (const bool windows : {true, false}) {
        const std::optional<orvane::LauncherRelease>& release = windows ? m.Launcher : m.LauncherLinux;
        if (!release)
            continue;
        // The signed text is rebuilt from the platform and the release as they stand in the
        // payload, so a signature made over another version or platform does not count here.
        const int count = validSignatures(keys.Release, releaseStatement(releasePlatformName(windows), *release),
                                          release->Signatures);
        // With a threshold of 2 and one valid signature, 1 < 2 refuses the release. The test for
        // an empty key list is needed on its own, because with a threshold of 0 the comparison 0 <
        // 0 would let a release without signatures pass.
        if (keys.Release.Keys.empty() || count < keys.Release.Threshold)
            return Error("the " + std::string(releasePlatformName(windows)) + " launcher " + release->Version +
                         " is signed by " + std::to_string(count) + " of the " +
                         std::to_string(keys.Release.Threshold) + " release keys needed of statement version " +
                         std::to_string(keys.Version) + ": launchers refuse the whole manifest");
    }
    return {};
}

// Signs for launchers that follow keys statements. The checks go from the statements to the key
// and then to the payload, and the envelope is made only when all of them hold, so a refused
// payload produces no output. The caller must have made sure that --keys is given, as it is
// dereferenced at once.
int signWithStatements(const Options& options, const std::string& key, const std::string& payload)
{
    const std::string& keysFile = *option(options, "keys");
    const Result<std::string> text = readText(keysFile);
    if (!text.ok())
        return failure(text.error);
    const Result<std::vector<SignedStatement>> statements = parseStatements(text.value);
    if (!statements.ok())
        return failure(Error::wrap(keysFile, statements.error));
    const Result<ChainStart> start = builtWithFirstRoot(statements.value);
    if (!start.ok())
        return failure(Error::wrap(keysFile, start.error));
    // The walk goes through the statements from the starting point found above and yields the one
    // in force. Its fault has to be tested before inForce is dereferenced.
    const ChainWalk walk = walkStatements(statements.value, start.value);
    if (walk.fault.failed())
        return failure(Error::wrap(keysFile + ": launchers refuse its statements", Error(walk.fault.text())));
    const KeysStatement& keys = *walk.inForce;

    const Result<std::string> publicKey = publicKeyOf(key);
    if (!publicKey.ok())
        return failure(Error::wrap(*option(options, "key"), publicKey.error));
    // The private key's public half must be named among the manifest keys of the statement in
    // force; being named in an earlier statement does not help.
    if (std::find(keys.Manifest.Keys.begin(), keys.Manifest.Keys.end(), publicKey.value) == keys.Manifest.Keys.end())
        return failure(Error(*option(options, "key") + " holds " + publicKey.value +
                             ", which is no manifest key of keys statement version " + std::to_string(keys.Version) +
                             " (" + std::to_string(keys.Manifest.Keys.size()) + " named)"));
    // The command holds a single --key and so can contribute one manifest signature. A threshold
    // of 2 could not be met, and it is refused before an envelope is made.
    if (keys.Manifest.Threshold > 1)
        return failure(Error("keys statement version " + std::to_string(keys.Version) + " needs " +
                             std::to_string(keys.Manifest.Threshold) + " manifest keys; sign takes one"));
    const Result<Manifest> manifest = decodeManifestPayload(payload);
    // Joins two failures in one test: a payload that does not decode gives its own error, and one
    // that decodes goes on to checkSignable. Both are reported under the payload's file name.
    if (Error e = manifest.ok() ? checkSignable(manifest.value, keys, Clock::now()) : manifest.error; e.failed())
        return failure(Error::wrap(*option(options, "payload"), e));

    EnvelopeKeys envelopeKeys;
    envelopeKeys.manifestKeys = {key};
    // The same key serves both roles unless --legacy-key names another, which then replaces only
    // this one and leaves the manifest key alone.
    envelopeKeys.legacyKey = key;
    if (given(options, "legacy-key")) {
        const Result<std::string> legacy = readPrivateKey(options, "legacy-key", "sign");
        if (!legacy.ok())
            return failure(legacy.error);
        envelopeKeys.legacyKey = legacy.value;
    }
    // All the statements of the file go into the envelope, not just the one in force.
    envelopeKeys.statements = statements.value;
    const Result<std::string> envelope = makeSignedEnvelope(payload, envelopeKeys);
    if (!envelope.ok())
        return failure(envelope.error);
    return emit(options, envelope.value + "\n");
}

// The platforms of --platform, both by default.
std::optional<std::pair<bool, bool>> platformsOption(const Options& options)
{
    // The pair is Windows first, then Linux. A missing option selects both, and a name that is
    // neither platform's gives an empty result, which the caller reports as a usage error.
    const std::string* platform = option(options, "platform");
    if (!platform)
        return std::pair{true, true};
    if (*platform == releasePlatformName(true))
        return std::pair{true, false};
    if (*platform == releasePlatformName(false))
        return std::pair{false, true};
    return std::nullopt;
}

// Collects what a launcher would start out with (root keys, threshold, server, channel, legacy
// key, remembered state) into the anchors, then lets trustReport judge the envelope against them.
// The status is a failure as soon as one check of the report is refused.
int verifyWithRoot(const Options& options, const std::string& envelopeFile, const std::string& envelope)
{
    for (const char* name : {"root-threshold", "server"})
        if (!given(options, name))
            return usageError(std::string("verify with --root needs --") + name, "verify");
    ReportAnchors anchors;
    for (const std::string& text : allOf(options, "root")) {
        Result<std::string> key = publicKeyArgument(text);
        if (!key.ok())
            return failure(Error::wrap("--root", key.error));
        anchors.root.Keys.push_back(std::move(key.value));
    }
    const Result<std::int64_t> threshold = numberOption(options, "root-threshold", 1, 1);
    // The threshold may not exceed the number of --root keys: 3 with two keys given could never be
    // reached. The comparison is made in 64 bits before the cast to int below, and the value is
    // read only if the number parsed.
    if (!threshold.ok() || threshold.value > static_cast<std::int64_t>(anchors.root.Keys.size()))
        return usageError(threshold.ok() ? "--root-threshold is more than the " +
                                               std::to_string(anchors.root.Keys.size()) + " --root keys given"
                                         : threshold.error.text(),
                          "verify");
    anchors.root.Threshold = static_cast<int>(threshold.value);
    const std::optional<std::string> host = hostName(*option(options, "server"));
    if (!host)
        return usageError("--server is the host name of the update address alone, not " +
                              quote(*option(options, "server")),
                          "verify");
    anchors.server = *host;
    if (const std::string* channel = option(options, "channel"))
        anchors.channel = *channel;
    // Optional here, unlike in the plain verify, where --public-key is the one key the envelope is
    // opened with.
    if (const std::string* legacy = option(options, "public-key")) {
        Result<std::string> key = publicKeyArgument(*legacy);
        if (!key.ok())
            return failure(Error::wrap("--public-key", key.error));
        anchors.legacyKey = std::move(key.value);
    }
    const std::optional<std::pair<bool, bool>> platforms = platformsOption(options);
    if (!platforms)
        return usageError("--platform is windows or linux, not " + quote(*option(options, "platform")), "verify");
    std::tie(anchors.checkWindows, anchors.checkLinux) = *platforms;
    if (const std::string* stateFile = option(options, "state")) {
        const Result<std::string> text = readText(*stateFile);
        if (!text.ok())
            return failure(text.error);
        anchors.state = decodeTrustState(text.value);
        // decodeTrustState hands back a state rather than an error, so a file with nothing usable
        // shows up as a state equal to a new one. That only earns a notice on stderr, and the
        // check goes on.
        if (anchors.state == TrustState{})
            std::cerr << program << ": " << *stateFile
                      << " holds nothing a launcher remembers; checking as a new one\n";
    }

    const std::vector<TrustCheck> report = trustReport(envelope, anchors, Clock::now());
    std::string text;
    // Points into the report, which is const and outlives it, so the pointer stays valid until the
    // message below is built.
    const TrustCheck* firstFault = nullptr;
    for (const TrustCheck& check : report) {
        text += reportLine(check) + "\n";
        // Only the first refusal is kept for the closing message; later ones still appear in the
        // report's lines.
        if (check.outcome == TrustCheck::Outcome::refused && !firstFault)
            firstFault = &check;
    }
    // The whole report is written before the verdict, so the reader also sees the checks that
    // passed when the envelope is refused. A failure to write it takes precedence over the
    // verdict.
    if (const int status = emit({}, text); status != 0)
        return status;
    if (firstFault)
        return failure(Error(envelopeFile + ": launchers refuse it: " + firstFault->name + ": " + firstFault->detail));
    return 0;
}

} // namespace

// Turns the options into a BuildOptions, builds the payload and writes its JSON. The options
// folder, base-url and version are dereferenced without a test, so they must be known to be
// present before this is called.
int build(const Options& options)
{
    // Addresses are checked before any file is read. An absent one is skipped, since both launcher
    // releases are optional.
    for (const std::string_view name : {"base-url", "launcher-url", "linux-launcher-url"})
        if (const std::string* address = option(options, name))
            if (const std::optional<std::string> fault = httpsAddressFault(name, *address))
                return usageError(*fault, "build");

    BuildOptions request;
    request.folder = pathFromUtf8(*option(options, "folder"));
    request.baseUrl = *option(options, "base-url");
    request.version = *option(options, "version");
    // The helper has already reported the problem when the status is not 0, so it is only passed
    // on here and for the two releases below.
    if (const int status = readFreshness(options, request.freshness); status != 0)
        return status;
    if (const int status = readRelease(options, windowsRelease, request.launcher); status != 0)
        return status;
    if (const int status = readRelease(options, linuxRelease, request.launcherLinux); status != 0)
        return status;

    if (const std::string* realmsFile = option(options, "realms")) {
        const Result<std::string> text = readText(*realmsFile);
        if (!text.ok())
            return failure(text.error);
        Result<RealmSettings> realms = parseRealms(text.value);
        if (!realms.ok())
            return failure(Error::wrap(*realmsFile, realms.error));
        request.realms = std::move(realms.value);
    }
    // Has to come after the realms file, whose settings replace request.realms as a whole and
    // would wipe out an environment set earlier. The option therefore wins over the file.
    if (const std::string* environment = option(options, "default-environment"))
        request.realms.defaultEnvironment = *environment;

    const Result<Payload> payload = buildPayload(request);
    if (!payload.ok())
        return failure(payload.error);
    const std::string json = payloadJson(payload.value);
    // The check is made on the JSON text that will be written, not on the structure it came from,
    // and before anything is output.
    if (Error e = checkLauncherAccepts(json); e.failed()) {
        // A file the launcher would not take is the common slip: say which files it takes.
        const bool strayFile =
            std::any_of(payload.value.files.begin(), payload.value.files.end(), [](const FileEntry& f) {
                // Either a path the launcher does not manage or a size above the limit marks a
                // stray file; a file of exactly maxManagedFileSize does not. The list of accepted
                // files is added to the error only when such a file is found.
                return validateManagedPath(f.path).failed() || f.size > maxManagedFileSize;
            });
        return failure(strayFile ? Error(e.text() + "; " + acceptedFiles()) : e);
    }
    if (const int status = emit(options, json + "\n"); status != 0)
        return status;
    // Only a warning on stderr: the payload has already been written and the status stays 0.
    if (!request.freshness)
        std::cerr << program
                  << ": warning: without --server the payload has no freshness keys: launchers that check keys "
                     "statements take it only until they have taken one with them, and refuse it from then on\n";
    return 0;
}

// Reads the key, checks the payload, and then takes one of two ways: with --keys the envelope
// carries keys statements, without it a single key signs a plain envelope. The payload check comes
// before the split, so both ways share it.
int signPayload(const Options& options)
{
    const Result<std::string> key = readPrivateKey(options, "key", "sign");
    if (!key.ok())
        return failure(key.error);
    const std::string& payloadFile = *option(options, "payload");
    const Result<std::string> payload = readText(payloadFile);
    if (!payload.ok())
        return failure(payload.error);
    if (Error e = checkForLauncher(payload.value); e.failed())
        return failure(Error::wrap(payloadFile, e));
    if (given(options, "keys"))
        return signWithStatements(options, key.value, payload.value);
    // Only signWithStatements reads a separate legacy key. Here it would have no effect, so it is
    // refused instead of ignored.
    if (given(options, "legacy-key"))
        return usageError("--legacy-key goes with --keys", "sign");
    const Result<std::string> envelope = makeEnvelope(payload.value, key.value);
    if (!envelope.ok())
        return failure(Error::wrap(*option(options, "key"), envelope.error));
    return emit(options, envelope.value + "\n");
}

// Opens the envelope with --public-key and writes out the payload, or leaves the work to
// verifyWithRoot when --root is given. The two differ in output: this way emits the payload, the
// other a report of checks.
int verify(const Options& options)
{
    const std::string& envelopeFile = *option(options, "envelope");
    const Result<std::string> envelope = readText(envelopeFile);
    if (!envelope.ok())
        return failure(envelope.error);
    if (given(options, "root"))
        return verifyWithRoot(options, envelopeFile, envelope.value);
    // These options only feed the anchors of verifyWithRoot, so giving one without --root is an
    // error and not a check quietly left out.
    for (const char* name : {"root-threshold", "server", "channel", "state", "platform"})
        if (given(options, name))
            return usageError("--" + std::string(name) + " goes with --root", "verify");
    const std::string* publicKey = option(options, "public-key");
    if (!publicKey)
        return usageError("verify needs --public-key, or --root with --root-threshold and --server", "verify");
    const Result<std::string> payload = openEnvelope(envelope.value, trimSpace(*publicKey));
    if (!payload.ok())
        return failure(Error::wrap(envelopeFile, payload.error));
    // An envelope that opens may still hold a payload that launchers would turn down, so the
    // content goes through the same two checks as before signing.
    if (Error e = checkForLauncher(payload.value); e.failed())
        return failure(Error::wrap(envelopeFile, e));
    // Exactly the signed bytes, so that the output can be compared with the payload file.
    return emit({}, payload.value);
}

} // namespace orvane::publish::tool
