/*
 * Explains check by check how a launcher would judge a signed manifest, then asks
 * verifyTrustedManifest for the actual decision. trustReport decodes the envelope, walks its keys
 * statements, and passes the statement in force to the checks that need one. Only an envelope or a
 * payload encoding that cannot be decoded ends the report early; past that point a check without
 * its input is listed as not checked. The results stay in the order they were made, and reportLine
 * turns one of them into text.
 */
#include "publish/trust_report.h"

#include "publish/statements.h"

#include "base/text.h"
#include "base/time_stamp.h"
#include "core/crypto/base64.h"
#include "core/crypto/ed25519.h"
#include "core/manifest/manifest.h"

#include <algorithm>
#include <tuple>

namespace orvane::publish {

namespace {

using Clock = std::chrono::system_clock;
using Outcome = TrustCheck::Outcome;

TrustCheck ok(std::string name, std::string detail = {})
{
    return {std::move(name), Outcome::ok, std::move(detail)};
}

TrustCheck refused(std::string name, std::string reason)
{
    return {std::move(name), Outcome::refused, std::move(reason)};
}

// For a check whose input is lacking, kept apart from a refusal so that one early failure is not
// reported as several.
TrustCheck notChecked(std::string name, std::string why)
{
    return {std::move(name), Outcome::notChecked, std::move(why)};
}

// A key or signature that does not decode gives false, the same answer as a signature that does
// not match.
bool verifiesUnder(std::string_view key, std::string_view bytes, std::string_view signature)
{
    const std::optional<std::string> raw = decodeBase64(key);
    const std::optional<std::string> sig = decodeBase64(signature);
    return raw && raw->size() == 32 && sig && ed25519Verify(*raw, bytes, *sig);
}

// The wording serves success and refusal alike. A count of 1, a threshold of 2 and version 3 give
// "signed by 1 of the 2 manifest keys needed of statement version 3".
std::string signedBy(int count, const KeyRole& role, std::string_view name, std::int64_t version)
{
    return "signed by " + std::to_string(count) + " of the " + std::to_string(role.Threshold) + " " +
           std::string(name) + " keys needed of statement version " + std::to_string(version);
}

TrustCheck chainCheck(const SignedManifest& envelope, const ChainStart& start, const ChainWalk& walk)
{
    const char* name = "keys statements";
    if (walk.fault.failed())
        return refused(name, walk.fault.text());
    std::string detail = start.version > 0 ? "from version " + std::to_string(start.version) + ", which it trusts,"
                                           : "from the built-in root keys";
    // Needs no test: walkStatements sets a fault whenever it ends with nothing in force, and a
    // fault has returned above.
    detail += " to version " + std::to_string(walk.inForce->Version);
    const auto checked =
        std::count_if(walk.links.begin(), walk.links.end(), [](const ChainLink& link) { return !link.alreadyTrusted; });
    // When the envelope holds only statements the launcher trusts already, no signature was
    // counted, so the detail does not speak of signatures.
    if (checked > 0)
        detail += ", each signed by enough root keys of the one before and of its own";
    return ok(name, detail + "; " + std::to_string(envelope.Keys.size()) + " carried");
}

// Serves both the keys statement and the manifest; a missing or unreadable time is refused, not
// taken as no expiry.
TrustCheck expiryCheck(std::string name, std::string_view expires, Clock::time_point now)
{
    const std::optional<Clock::time_point> when = parseRfc3339(expires);
    if (!when)
        return refused(std::move(name), "it does not say when it expires (an RFC 3339 \"expires\")");
    // The moment of expiry itself still passes; only a later time is refused.
    if (now > *when)
        return refused(std::move(name), "expired on " + readableUtcTime(*when));
    // The cast drops part hours and the division part days: 47 hours 59 minutes reads "47 hours",
    // and 71 hours reads "2 days".
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(*when - now).count();
    return ok(std::move(name),
              "until " + readableUtcTime(*when) + ", " +
                  (hours >= 48 ? std::to_string(hours / 24) + " days" : std::to_string(hours) + " hours") +
                  " from now");
}

TrustCheck manifestKeyCheck(const SignedManifest& envelope, std::string_view payload, const KeysStatement& keys)
{
    const char* name = "manifest key";
    const int count = validSignatures(keys.Manifest, payload, envelope.Signatures);
    if (count >= keys.Manifest.Threshold)
        return ok(name, signedBy(count, keys.Manifest, "manifest", keys.Version));
    const bool other = std::any_of(envelope.Signatures.begin(), envelope.Signatures.end(),
                                   [&](const KeySignature& s) { return verifiesUnder(s.Key, payload, s.Sig); });
    return refused(name, std::string(other ? "signed by no manifest key in force: " : "") +
                             signedBy(count, keys.Manifest, "manifest", keys.Version));
}

// The tests run from absence to detail: no release is fine, no statement leaves it unchecked, and
// then come missing release keys, too few signatures and an older version.
TrustCheck releaseCheck(bool windows, const Manifest& manifest, const KeysStatement* keys, const ServerRecord& record)
{
    const std::string platform(releasePlatformName(windows));
    const std::string name = platform + " release";
    const std::optional<LauncherRelease>& release = windows ? manifest.Launcher : manifest.LauncherLinux;
    if (!release)
        return ok(name, "none offered");
    if (!keys)
        return notChecked(name, "no keys statement in force");
    const int count = validSignatures(keys->Release, releaseStatement(platform, *release), release->Signatures);
    // Tested before the count, so that a statement without release keys gets its own reason and
    // not a shortfall of signatures.
    if (keys->Release.Keys.empty())
        return refused(name, "launcher " + release->Version + ": statement version " + std::to_string(keys->Version) +
                                 " names no release key, so no release is installed");
    if (count < keys->Release.Threshold)
        return refused(name, "launcher " + release->Version + " is " +
                                 signedBy(count, keys->Release, "release", keys->Version));
    // Offering the recorded version again passes; only a lower one is refused. With no version on
    // record there is nothing to compare.
    if (!record.Launcher.empty() && compareVersions(release->Version, record.Launcher) < 0)
        return refused(name, "launcher " + release->Version + " is older than " + record.Launcher +
                                 ", which the launcher was offered before");
    return ok(name, "launcher " + release->Version + ", " + signedBy(count, keys->Release, "release", keys->Version));
}

// A given legacy key decides the matter alone. Without one, the manifest keys in force are tried,
// and finding no match proves nothing about the key older launchers hold.
TrustCheck legacyCheck(const SignedManifest& envelope, std::string_view payload, const ReportAnchors& anchors,
                       const KeysStatement* keys)
{
    const char* name = "legacy signature";
    // A missing signature counts against the envelope only when the caller named a legacy key and
    // so expects it to verify.
    if (envelope.Signature.empty())
        return anchors.legacyKey ? refused(name, "there is none, so launchers from before the keys statement refuse it")
                                 : ok(name, "none: launchers from before the keys statement refuse it");
    if (anchors.legacyKey)
        return verifiesUnder(*anchors.legacyKey, payload, envelope.Signature)
                   ? ok(name, "verifies under " + *anchors.legacyKey + ", for launchers from before the keys statement")
                   : refused(name, "it does not verify under " + *anchors.legacyKey +
                                       ", so launchers from before the keys statement refuse it");
    if (keys)
        for (const std::string& key : keys->Manifest.Keys)
            if (verifiesUnder(key, payload, envelope.Signature))
                return ok(name, "by the manifest key " + key + ", for launchers from before the keys statement");
    // Reached also when no statement is in force, since there were then no keys to try.
    return notChecked(name, "it verifies under no manifest key in force: give --public-key to check it");
}

} // namespace

std::vector<TrustCheck> trustReport(std::string_view body, const ReportAnchors& anchors, Clock::time_point now)
{
    std::vector<TrustCheck> report;
    const Result<SignedManifest> envelope = decodeEnvelope(body);
    if (!envelope.ok())
        return {refused("envelope", Error::wrap("decode signed manifest", envelope.error).text())};
    const std::optional<std::string> payload = decodeBase64(envelope.value.Payload);
    if (!payload)
        return {refused("envelope", "the payload is not valid base64")};

    // The chain, from what the launcher trusts.
    ChainStart start{anchors.root, 0, {}};
    // A trusted statement replaces the built-in root as the start. If it does not decode, the
    // start set above stays in place.
    if (anchors.state.Keys)
        if (Result<ChainStart> trusted = trustingStatement(*anchors.state.Keys); trusted.ok())
            start = std::move(trusted.value);
    // Left empty when there is nothing to walk or no root to walk from; keys is then null, and the
    // checks that need it say so.
    ChainWalk walk;
    if (envelope.value.Keys.empty())
        report.push_back(refused("keys statements", "it carries none: an envelope of today's form, which only "
                                                    "--public-key checks"));
    else if (start.root.Keys.empty())
        report.push_back(refused("keys statements", "no root keys to check them"));
    else {
        walk = walkStatements(envelope.value.Keys, start);
        report.push_back(chainCheck(envelope.value, start, walk));
    }
    // Past a refused chain, the newest statement carried is the one the rest is checked against.
    const KeysStatement* keys = walk.inForce ? &*walk.inForce : nullptr;
    // keys points into walk, so walk must stay unchanged until the last check that uses it.
    if (keys)
        report.push_back(expiryCheck("statement expiry", keys->Expires, now));
    else
        report.push_back(notChecked("statement expiry", "no keys statement in force"));
    if (keys)
        report.push_back(manifestKeyCheck(envelope.value, *payload, *keys));
    else
        report.push_back(notChecked("manifest key", "no keys statement in force"));

    const Result<Manifest> accepted = acceptManifestPayload(*payload);
    report.push_back(accepted.ok() ? ok("payload rules") : refused("payload rules", accepted.error.text()));
    // A payload that breaks a rule may still decode. Falling back to the plain decoder lets the
    // fields below be reported although the rules were refused.
    const Result<Manifest> decoded = accepted.ok() ? accepted : decodeManifestPayload(*payload);
    if (decoded.ok()) {
        const Manifest& m = decoded.value;
        // The server name is lower-cased for the lookup and again in the comparison below, so its
        // case makes no difference; the channel must match exactly.
        const auto found = anchors.state.Servers.find(asciiLower(anchors.server));
        // A server without a record gets a default one, so the tests below need no separate case
        // for it.
        const ServerRecord record = found != anchors.state.Servers.end() ? found->second : ServerRecord{};
        // An equal sequence passes, so the same manifest can be served again: with 7 on record, 7
        // is accepted and 6 refused. A negative number on record is left out of the detail.
        if (!m.Sequence)
            report.push_back(refused("sequence", "it does not say its \"sequence\""));
        else if (*m.Sequence < record.Sequence)
            report.push_back(refused("sequence", std::to_string(*m.Sequence) + " is below " +
                                                     std::to_string(record.Sequence) +
                                                     ", which the launcher took: it would be taken for a replay"));
        else
            report.push_back(
                ok("sequence", std::to_string(*m.Sequence) +
                                   (record.Sequence >= 0
                                        ? ", not below " + std::to_string(record.Sequence) + ", which the launcher took"
                                        : "")));
        // An absent expiry is caught here because its message differs from the one expiryCheck
        // gives for an unreadable time.
        report.push_back(m.Expires.empty() ? refused("expiry", "it does not say its \"expires\"")
                                           : expiryCheck("expiry", m.Expires, now));
        for (const auto& [name, value, expected] :
             {std::tuple{"server", asciiLower(m.Server), asciiLower(anchors.server)},
              std::tuple{"channel", m.Channel, anchors.channel}}) {
            if (value.empty())
                report.push_back(refused(name, "it does not say its \"" + std::string(name) + "\""));
            else if (value != expected)
                report.push_back(refused(name, "made for " + quote(value) + ", not " + quote(expected)));
            else
                report.push_back(ok(name, value));
        }
        for (const bool windows : {true, false})
            if (windows ? anchors.checkWindows : anchors.checkLinux)
                report.push_back(releaseCheck(windows, m, keys, record));
    } else {
        // The four names are still listed, so a reader sees that these checks were left undone;
        // the platform releases get no line in this case.
        for (const char* name : {"sequence", "expiry", "server", "channel"})
            report.push_back(notChecked(name, "the payload does not decode"));
    }
    // Runs whether or not the manifest decoded, because the legacy signature covers the payload
    // bytes and not their fields.
    report.push_back(legacyCheck(envelope.value, *payload, anchors, keys));

    // What decides: the launcher's own verification, for each platform.
    for (const bool windows : {true, false}) {
        if (!(windows ? anchors.checkWindows : anchors.checkLinux))
            continue;
        // Built from the same anchors as the checks above, with only the platform differing
        // between the two rounds.
        const TrustAnchors launcher{anchors.legacyKey.value_or(""), anchors.root, asciiLower(anchors.server),
                                    anchors.channel, windows};
        // Takes the raw body and the stored state, not the results gathered above, so the verdict
        // does not depend on how those checks were made.
        const Result<TrustedManifest> verdict = verifyTrustedManifest(body, launcher, anchors.state, now);
        const std::string name = std::string(releasePlatformName(windows)) + " launcher";
        report.push_back(verdict.ok() ? ok(name, "takes it") : refused(name, verdict.error.text()));
    }
    return report;
}

// Only a passed check may lack a detail, and its brackets are then left out; the other two
// outcomes print their reason after a colon.
std::string reportLine(const TrustCheck& check)
{
    switch (check.outcome) {
    case Outcome::ok:
        return check.name + ": ok" + (check.detail.empty() ? "" : " (" + check.detail + ")");
    case Outcome::refused:
        return check.name + ": refused: " + check.detail;
    case Outcome::notChecked:
        break;
    }
    // Placed after the switch so that the unchecked outcome ends here and every path returns a
    // line.
    return check.name + ": not checked: " + check.detail;
}

} // namespace orvane::publish
