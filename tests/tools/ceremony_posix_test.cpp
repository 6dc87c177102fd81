// The key ceremony of docs/security.md through the tool's command line, as an operator runs it, and the launcher's
// own verification of what comes out.

#include "publish/keys.h"
#include "publish/publish.h"

#include "base/text.h"
#include "core/manifest/trust.h"
#include "core/selfupdate/version_marker.h"
#include "pe_image/pe_image.h"
#include "platform/process.h"
#include "support/temp_dir.h"
#include "tools/tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::publish {
namespace {

namespace fs = std::filesystem;
using test::ToolRun;

constexpr const char* server = "updates.orvane.test";

// Stand-ins for the launcher programs of a release: a Windows program with its version resource, and a Linux one
// with the version marker its build embeds.
std::string windowsLauncher(std::uint16_t patch)
{
    pe::PeImageOptions options;
    options.version = {2, 5, patch, 0};
    const std::vector<unsigned char> image = pe::buildPeImage(options).bytes;
    return std::string(image.begin(), image.end());
}

// Makes just enough of a Linux program for the tool to read a version from it: the start of an ELF
// header, some filler, then the marker prefix, the version and a zero byte that ends it. There is
// no runnable code in it, so it can only be inspected, never started.
std::string linuxLauncher(std::string_view version)
{
    // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be read
    // as part of the escape. The 7 bytes here and the 9 zeros after them make 16, the length of
    // the identification block that opens an ELF file.
    return std::string("\x7f"
                       "ELF\x02\x01\x01",
                       7) +
           std::string(9, '\0') + "program bytes" + std::string(launcherVersionMarkerPrefix) + std::string(version) +
           std::string(1, '\0');
}

// Splits at line feeds. A final line feed adds no empty last line, so "a\nb\n" gives two lines,
// and empty text gives none.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Holds the folder and the command helpers for the tests below. GoogleTest makes a new fixture
// object for each test, so each one starts with an empty folder and no keys. The helpers are const
// because what they change is the files in the folder, not the object.
class CeremonyTest : public ::testing::Test {
protected:
    test::TempDir dir;

    std::string path(std::string_view name) const { return (dir / name).string(); }

    // Returns the outcome whatever the exit status, so it suits commands that are meant to fail.
    // The run leaves tool-stdout.txt and tool-stderr.txt in the test's folder, which a comparison
    // of the folder has to leave out.
    ToolRun tool(const std::vector<std::string>& args) const { return test::runTool(dir, args); }

    // Runs the command and expects it to succeed.
    ToolRun ok(const std::vector<std::string>& args) const
    {
        const ToolRun run = tool(args);
        // The check does not stop the test: a command that fails is reported with its name and
        // error text, and the commands after it still run, so the first failure in the log is the
        // one to look at. The message reads args[0], so the list must not be empty.
        EXPECT_EQ(run.status, 0) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << run.err;
        return run;
    }

    // NAME.key and NAME.pub of the role; returns the public key.
    std::string keygen(const std::string& role, const std::string& name) const
    {
        const ToolRun run =
            ok({"keygen", "--role", role, "--private-key", path(name + ".key"), "--public-key", path(name + ".pub")});
        // The public key is taken from the first 44 characters the command prints; whatever
        // follows is dropped. The rotation test checks that this text equals the key read back
        // from the .pub file, so a change in how keygen begins its output shows up there.
        return run.out.substr(0, 44);
    }

    // Each holder signs in a run of its own, and each run adds its signature to the same file, as
    // separate people passing the file along would. A holder may appear once per statement,
    // because a second signature by the same key is refused.
    void signStatement(const std::vector<std::string>& holders, const std::string& keys = "keys.json") const
    {
        for (const std::string& holder : holders)
            ok({"keys", "sign", "--keys", path(keys), "--key", path(holder + ".key")});
    }

    // Writes the files that signing and building read, so it has to come before signReleases and
    // before a build with buildArgs. Both programs carry 2.5.3, the version those two helpers
    // name; sign-release compares the version inside the file with the one on the command line and
    // refuses a mismatch.
    void makeLaunchers() const
    {
        test::writeFile(dir / "orvane-launcher.exe", windowsLauncher(3));
        test::writeFile(dir / "orvane-launcher", linuxLauncher("2.5.3"));
        test::writeFile(dir / "release" / "Data" / "patch-T.mpq", std::string(7000, 'p'));
    }

    // Writes windows.sig and linux.sig, which buildArgs refers to. Call it once per key in a test:
    // signing the same release into the same file again with that key is refused.
    void signReleases(const std::string& key) const
    {
        ok({"sign-release", "--key", path(key + ".key"), "--platform", "windows", "--launcher-file",
            path("orvane-launcher.exe"), "--launcher-version", "2.5.3", "--out", path("windows.sig")});
        ok({"sign-release", "--key", path(key + ".key"), "--platform", "linux", "--launcher-file",
            path("orvane-launcher"), "--launcher-version", "2.5.3", "--out", path("linux.sig")});
    }

    // Gives a build of both launchers for the test server, with the caller's options added at the
    // end. Because --server is among them, the extra options must hold either --sequence or
    // --previous, but not both; the tool refuses a build with neither or with the two together.
    std::vector<std::string> buildArgs(std::vector<std::string> extra) const
    {
        std::vector<std::string> args = {"build",
                                         "--folder",
                                         path("release"),
                                         "--base-url",
                                         "https://cdn.orvane.test/files",
                                         "--version",
                                         "2027.01",
                                         "--launcher-version",
                                         "2.5.3",
                                         "--launcher-url",
                                         "https://cdn.orvane.test/orvane-launcher.exe",
                                         "--launcher-file",
                                         path("orvane-launcher.exe"),
                                         "--launcher-signature",
                                         path("windows.sig"),
                                         "--linux-launcher-version",
                                         "2.5.3",
                                         "--linux-launcher-url",
                                         "https://cdn.orvane.test/orvane-launcher",
                                         "--linux-launcher-file",
                                         path("orvane-launcher"),
                                         "--linux-launcher-signature",
                                         path("linux.sig"),
                                         "--server",
                                         server};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Reads the statements back from disk in chain order, oldest first, so back() is the newest. A
    // parse failure is only recorded, so a caller that indexes the result should check its size
    // first.
    std::vector<SignedStatement> statements(const std::string& keys = "keys.json") const
    {
        const Result<std::vector<SignedStatement>> parsed = parseStatements(test::readFile(dir / keys));
        EXPECT_TRUE(parsed.ok()) << parsed.error.text();
        return parsed.value;
    }

    // Calls the launcher's verification directly, without the tool, as a launcher built with the
    // given root keys would. The default state stands for a launcher that has not taken any
    // manifest yet; pass the State of an earlier result to test what it refuses afterwards. The
    // real clock is used, so the statements and the payload must still be within their expiry.
    Result<TrustedManifest> launcherTakes(const std::string& envelope, const KeyRole& root,
                                          const TrustState& known = {}) const
    {
        const TrustAnchors anchors{legacyPublic, root, server, "live", platform::runsOnWindows()};
        return verifyTrustedManifest(test::readFile(dir / envelope), anchors, known, std::chrono::system_clock::now());
    }

    // The public half of the manifest key that launchers from before the keys statement check. It
    // is empty until a test sets it, which must happen before launcherTakes builds its anchors.
    std::string legacyPublic;
};

// Follows one chain from its first statement to its third. The root goes from 2 of 3 keys to 1 of
// 2, and the manifest key changes on the way, while launchers that start from either root must
// still accept the newest envelope. The steps build on one another through keys.json, so a step
// moved or left out changes the version numbers and signature counts expected later.
TEST_F(CeremonyTest, KeysRotateAndEveryLauncherFollowsTheChain)
{
    makeLaunchers();
    const std::vector<std::string> root = {keygen("root", "root-1"), keygen("root", "root-2"),
                                           keygen("root", "root-3")};
    legacyPublic = keygen("manifest", "manifest-1");
    const std::string release = keygen("release", "release-1");

    // The public key files say whose they are and still read as PEM public keys.
    const std::string rootFile = test::readFile(dir / "root-1.pub");
    // Searching backwards from position 0 can match only at the start of the text, so this checks
    // that the file begins with the label line and the PEM header directly after it.
    EXPECT_EQ(rootFile.rfind("Orvane root key " + root[0] + "\n-----BEGIN PUBLIC KEY-----\n", 0), 0u) << rootFile;
    EXPECT_EQ(publicKeyFromPem(rootFile).value, root[0]);
    // This run leaves out --public-key and looks only at the hint on standard error. The key it
    // makes never enters a statement.
    EXPECT_NE(
        tool({"keygen", "--role", "root", "--private-key", path("root-4.key")}).err.find("ORVANE_ROOT_PUBLIC_KEYS"),
        std::string::npos);

    // Version 1: the keys launchers are built with. Public keys come as files or as text.
    ok({"keys",
        "new",
        "--out",
        path("keys.json"),
        "--version",
        "1",
        "--expires-in",
        "365d",
        "--root",
        path("root-1.pub"),
        "--root",
        path("root-2.pub"),
        "--root",
        root[2],
        "--root-threshold",
        "2",
        "--manifest",
        legacyPublic,
        "--release",
        path("release-1.pub")});
    // One signature of the two needed: show must exit with 1 and say how many are there, so that
    // an operator sees that the file still has to go to another holder.
    signStatement({"root-1"});
    const ToolRun halfSigned = tool({"keys", "show", "--keys", path("keys.json")});
    EXPECT_EQ(halfSigned.status, 1);
    EXPECT_NE(halfSigned.out.find("incomplete: signed by 1 of the 2 needed"), std::string::npos) << halfSigned.out;
    // Any two of the three holders reach the threshold. Root-1 and root-3 sign here, root-2 and
    // root-1 sign version 2, so no single holder is needed throughout.
    signStatement({"root-3"});
    const ToolRun first = ok({"keys", "show", "--keys", path("keys.json")});
    EXPECT_NE(first.out.find("chain: complete; version 1 in force"), std::string::npos) << first.out;
    // The copy keeps the chain as it stood at version 1, while keys.json grows. The replay check
    // at the end of the test signs an envelope with it.
    fs::copy_file(dir / "keys.json", dir / "keys-v1.json");

    // Version 2 rotates the manifest key; the roles left out stay.
    const std::string manifest2 = keygen("manifest", "manifest-2");
    // Reading and writing the same file is allowed here because the new statement continues the
    // chain in it. Without --previous, keys new refuses to write over a file that exists. No
    // --version is given: the number follows from the chain, 1 + 1 = 2.
    ok({"keys", "new", "--previous", path("keys.json"), "--out", path("keys.json"), "--expires-in", "180d",
        "--manifest", path("manifest-2.pub")});
    signStatement({"root-2", "root-1"});

    // Version 3 replaces the root: a threshold of the old holders and one of the new sign it.
    const std::vector<std::string> newRoot = {keygen("root", "new-root-1"), keygen("root", "new-root-2")};
    // A change of root needs approval from both sides: two of the three old keys, so that
    // launchers trusting the old root follow, and one of the two new ones, so that the new root
    // proves it holds its keys. That makes three signatures for this statement.
    ok({"keys", "new", "--previous", path("keys.json"), "--out", path("keys.json"), "--expires-in", "365d", "--root",
        path("new-root-1.pub"), "--root", path("new-root-2.pub"), "--root-threshold", "1"});
    // The old side is now complete but the new side has none, so show must still fail. This proves
    // that a quorum of the old root alone cannot put a new root in force.
    signStatement({"root-1", "root-2"});
    const ToolRun oldOnly = tool({"keys", "show", "--keys", path("keys.json")});
    EXPECT_EQ(oldOnly.status, 1);
    EXPECT_NE(oldOnly.out.find("and 0 of the 1 needed of its own"), std::string::npos) << oldOnly.out;
    signStatement({"new-root-2"});
    const ToolRun shown = ok({"keys", "show", "--keys", path("keys.json")});
    EXPECT_NE(shown.out.find("chain: complete; version 3 in force"), std::string::npos) << shown.out;

    const std::vector<SignedStatement> chain = statements();
    ASSERT_EQ(chain.size(), 3u);
    // The newest statement is compared as a whole: the root and manifest keys are the new ones,
    // and the release key is still the one from version 1, carried over by the two later
    // statements that did not name it. The manifest and release thresholds were never given on a
    // command line and come out as 1.
    const Result<KeysStatement> newest = statementOf(chain.back());
    ASSERT_TRUE(newest.ok()) << newest.error.text();
    EXPECT_EQ(newest.value.Version, 3);
    EXPECT_EQ(newest.value.Root, (KeyRole{newRoot, 1}));
    EXPECT_EQ(newest.value.Manifest, (KeyRole{{manifest2}, 1}));
    EXPECT_EQ(newest.value.Release, (KeyRole{{release}, 1}));

    // A release signed offline, then two publishes: the second takes the next sequence from the first.
    signReleases("release-1");
    // The first publish has no earlier envelope to count from, so it states its sequence. The
    // envelope is signed twice over: by manifest-2, the key in force since version 2, and by
    // manifest-1 for launchers that know only the legacy key.
    ok(buildArgs({"--sequence", "1", "--out", path("payload-1.json")}));
    ok({"sign", "--key", path("manifest-2.key"), "--legacy-key", path("manifest-1.key"), "--keys", path("keys.json"),
        "--payload", path("payload-1.json"), "--out", path("manifest-1.json")});
    // The sequence is read from the envelope of the first publish: 1 becomes 2. Publishing from an
    // envelope that is not the latest would therefore repeat a number.
    ok(buildArgs({"--previous", path("manifest-1.json"), "--channel", "live", "--expires-in", "36h", "--out",
                  path("payload-2.json")}));
    const nlohmann::json payload = nlohmann::json::parse(test::readFile(dir / "payload-2.json"));
    EXPECT_EQ(payload["sequence"], 2);
    EXPECT_EQ(payload["server"], server);
    EXPECT_EQ(payload["channel"], "live");
    EXPECT_EQ(payload["launcher"]["signatures"].size(), 1u);
    EXPECT_EQ(payload["launcher_linux"]["signatures"][0]["key"], release);
    ok({"sign", "--key", path("manifest-2.key"), "--legacy-key", path("manifest-1.key"), "--keys", path("keys.json"),
        "--payload", path("payload-2.json"), "--out", path("manifest.json")});

    // The tool reports every check a launcher built with the first root makes, each passing.
    const ToolRun verified =
        ok({"verify", "--envelope", path("manifest.json"), "--root", path("root-1.pub"), "--root", root[1], "--root",
            root[2], "--root-threshold", "2", "--server", server, "--public-key", legacyPublic});
    // Each report line is split at its first colon: "sequence: ok (...)" gives the name
    // "sequence", and the four characters from the colon on must be ": ok". The names are
    // collected so that their order can be compared too.
    const std::vector<std::string> report = linesOf(verified.out);
    std::vector<std::string> checks;
    for (const std::string& line : report) {
        checks.push_back(line.substr(0, line.find(':')));
        EXPECT_EQ(line.substr(line.find(':'), 4), ": ok") << line;
    }
    // The list is exact, so a check that is added, dropped or moved fails here. The order also
    // decides which failure the tool names on standard error, since it names the first.
    EXPECT_EQ(checks,
              (std::vector<std::string>{"keys statements", "statement expiry", "manifest key", "payload rules",
                                        "sequence", "expiry", "server", "channel", "windows release", "linux release",
                                        "legacy signature", "windows launcher", "linux launcher"}));

    // The launcher itself takes it: one built with the first root walks to version 3, one built after the root
    // change starts there, and one of before the keys statement checks the legacy signature.
    const Result<TrustedManifest> taken = launcherTakes("manifest.json", {root, 2});
    // The later lines read the value, so the test stops here if there is none. The state a
    // launcher keeps holds the newest statement of the chain and, for this server, the sequence
    // and launcher version it took: 2 and 2.5.3. The same state serves below as the memory of a
    // launcher that must not go back.
    ASSERT_TRUE(taken.ok()) << taken.error.text();
    EXPECT_EQ(taken.value.State.Keys, chain.back());
    EXPECT_EQ(taken.value.State.Servers.at(server), (ServerRecord{2, "2.5.3"}));
    EXPECT_EQ(taken.value.Value.Sequence, 2);
    const Result<TrustedManifest> newBuild = launcherTakes("manifest.json", {newRoot, 1});
    EXPECT_TRUE(newBuild.ok()) << newBuild.error.text();
    EXPECT_TRUE(verifyManifest(test::readFile(dir / "manifest.json"), legacyPublic).ok());

    // An envelope that carries only version 1 (signed by the manifest key version 2 rotated out): a launcher that
    // never took a statement still takes it, one that took version 3 refuses it, and the report says so.
    ok(buildArgs({"--sequence", "3", "--out", path("payload-old.json")}));
    ok({"sign", "--key", path("manifest-1.key"), "--keys", path("keys-v1.json"), "--payload", path("payload-old.json"),
        "--out", path("manifest-old.json")});
    EXPECT_TRUE(launcherTakes("manifest-old.json", {root, 2}).ok());
    // The same envelope and the same root keys as in the line above; only the remembered state
    // differs. That state has statement version 3, and the envelope offers version 1.
    const Result<TrustedManifest> replayed = launcherTakes("manifest-old.json", {root, 2}, taken.value.State);
    EXPECT_TRUE(replayed.error.is(manifestRefusedKind)) << replayed.error.text();
    test::writeFile(dir / "update-trust.json", trustStateJson(taken.value.State));
    const ToolRun refused =
        tool({"verify", "--envelope", path("manifest-old.json"), "--root", root[0], "--root", root[1], "--root",
              root[2], "--root-threshold", "2", "--server", server, "--state", path("update-trust.json"), "--platform",
              platform::runsOnWindows() ? "windows" : "linux"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("keys statements: refused: its newest keys statement (version 1) is older than "
                               "version 3"),
              std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find("sequence: ok (3, not below 2"), std::string::npos) << refused.out;
    // The whole of standard error is compared, not a part of it: one line that names the envelope,
    // the first failed check and its reason.
    EXPECT_EQ(refused.err, "orvane-manifest: " + path("manifest-old.json") +
                               ": launchers refuse it: keys statements: its newest keys statement (version 1) is "
                               "older than version 3, which the launcher trusts\n");
}

// A world after a complete first statement: two root keys (threshold 1), the manifest key, the release key, the
// signed releases, a fresh payload and its envelope; and keys the statement does not name.
class CeremonyRefusalTest : public CeremonyTest {
protected:
    // Runs before each test and each parameter case, so every refusal meets an untouched world and
    // the cases can run alone or in any order. The steps follow the dependencies: launchers and
    // keys, then the signed statement, the release signatures, the payload and last the envelope.
    void SetUp() override
    {
        makeLaunchers();
        // A program of another version, for the cases that bring the signatures of 2.5.3 together
        // with a launcher 2.5.4.
        test::writeFile(dir / "orvane-launcher-2.5.4", linuxLauncher("2.5.4"));
        root = {keygen("root", "root-1"), keygen("root", "root-2")};
        legacyPublic = keygen("manifest", "manifest");
        release = keygen("release", "release");
        keygen("manifest", "stranger");
        ok({"keys", "new", "--out", path("keys.json"), "--expires-in", "30d", "--root", root[0], "--root", root[1],
            "--root-threshold", "1", "--manifest", legacyPublic, "--release", release});
        // The threshold is 1, so this one signature completes the statement. The case
        // RootSignatureTwice relies on its being root-2 that has signed.
        signStatement({"root-2"});
        signReleases("release");
        ok(buildArgs({"--sequence", "5", "--out", path("payload.json")}));
        ok({"sign", "--key", path("manifest.key"), "--keys", path("keys.json"), "--payload", path("payload.json"),
            "--out", path("manifest.json")});
        // The same payload without its freshness keys, as a build without --server makes it.
        nlohmann::ordered_json plain = nlohmann::ordered_json::parse(test::readFile(dir / "payload.json"));
        // Removing the keys from a parsed copy leaves the rest of the payload as it was, and the
        // ordered JSON type keeps the order of the remaining keys.
        for (const char* key : {"sequence", "expires", "server", "channel"})
            plain.erase(key);
        test::writeFile(dir / "plain-payload.json", plain.dump(2));
    }

    std::vector<std::string> root;
    std::string release;
};

// One command line the tool must refuse. The status is 2 in the cases where the options are
// malformed, incomplete or do not go together, and 1 in those where the command is understood but
// the keys, files or statement are refused. The text is matched as a part of standard error, so it
// can leave out the start of the message.
struct Refusal {
    const char* name;
    std::vector<std::string> args; // "{dir}" stands for the test's folder
    int status;
    const char* stderrHas;
};

// GoogleTest finds this function by its argument type and uses it to describe a parameter. Without
// it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the prepared world with the table of cases, so SetUp has finished before a case's command
// runs.
class CeremonyCommandRefusalTest : public CeremonyRefusalTest, public ::testing::WithParamInterface<Refusal> {
protected:
    // The table is built before any test has a folder, so its paths can only be completed here.
    // The search starts from the beginning after each replacement and ends when no mark is left:
    // "{dir}/keys.json" becomes the path of keys.json in this test's folder.
    std::string expand(std::string text) const
    {
        for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
            text.replace(at, 5, dir.str());
        return text;
    }
};

TEST_P(CeremonyCommandRefusalTest, RefusesAndLeavesTheFilesAsTheyWere)
{
    // Taken after SetUp and before the command. Names and contents are both compared, so a stray
    // new file, a truncated one and a half-written one would each show up.
    const auto before = test::filesBelow(dir.path());
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args)
        args.push_back(expand(arg));
    const ToolRun run = tool(args);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_NE(run.err.find(expand(GetParam().stderrHas)), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    auto after = test::filesBelow(dir.path());
    auto expected = before;
    // The tool's captured output changes with each run, and the files are already there from the
    // commands in SetUp. They are taken out of both sides; erasing a name that is absent does
    // nothing.
    for (const char* captured : {"tool-stdout.txt", "tool-stderr.txt"}) {
        after.erase(captured);
        expected.erase(captured);
    }
    EXPECT_EQ(after, expected);
}

// The name of a case becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores only. A new case may use the files SetUp leaves and nothing from other
// cases. Where a message holds numbers, they come from that world: keys.json ends at version 1, so
// StatementVersionGap asks for 3 and is told that 2 comes next.
INSTANTIATE_TEST_SUITE_P(
    Cases, CeremonyCommandRefusalTest,
    ::testing::Values(
        Refusal{"SignWithAKeyTheStatementDoesNotName",
                {"sign", "--key", "{dir}/stranger.key", "--keys", "{dir}/keys.json", "--payload", "{dir}/payload.json",
                 "--out", "{dir}/other.json"},
                1,
                "which is no manifest key of keys statement version 1"},
        Refusal{"SignWithAReleaseKey",
                {"sign", "--key", "{dir}/release.key", "--keys", "{dir}/keys.json", "--payload", "{dir}/payload.json"},
                1,
                "no manifest key"},
        Refusal{"SignAPayloadWithoutFreshness",
                {"sign", "--key", "{dir}/manifest.key", "--keys", "{dir}/keys.json", "--payload",
                 "{dir}/plain-payload.json"},
                1,
                "no freshness keys"},
        Refusal{"LegacyKeyWithoutStatements",
                {"sign", "--key", "{dir}/manifest.key", "--legacy-key", "{dir}/manifest.key", "--payload",
                 "{dir}/payload.json"},
                2,
                "--legacy-key goes with --keys"},
        Refusal{"StatementVersionGap",
                {"keys", "new", "--previous", "{dir}/keys.json", "--out", "{dir}/keys-next.json", "--version", "3",
                 "--expires-in", "30d"},
                1,
                "the new statement must be version 2, the one after version 1, not 3"},
        Refusal{"FirstStatementOfAnotherVersion",
                {"keys", "new", "--out", "{dir}/fresh.json", "--version", "2", "--expires-in", "30d", "--root",
                 "{dir}/root-1.pub", "--root-threshold", "1", "--manifest", "{dir}/manifest.pub"},
                1,
                "must be version 1, the first"},
        Refusal{"FirstStatementWithoutRoot",
                {"keys", "new", "--out", "{dir}/fresh.json", "--expires-in", "30d", "--manifest", "{dir}/manifest.pub"},
                2,
                "the first statement (no --previous) needs --root"},
        Refusal{"KeyInTwoRoles",
                {"keys", "new", "--out", "{dir}/fresh.json", "--expires-in", "30d", "--root", "{dir}/root-1.pub",
                 "--root-threshold", "1", "--manifest", "{dir}/root-1.pub"},
                1,
                "a key belongs to one role only"},
        // The private key file holds Base64 text of the same length: it must never land in a public statement.
        Refusal{"PrivateKeyFileForAPublicKey",
                {"keys", "new", "--out", "{dir}/fresh.json", "--expires-in", "30d", "--root", "{dir}/root-1.key",
                 "--root-threshold", "1", "--manifest", "{dir}/manifest.pub"},
                1,
                "root-1.key holds no PEM public key"},
        Refusal{"ThresholdAboveTheKeys",
                {"keys", "new", "--out", "{dir}/fresh.json", "--expires-in", "30d", "--root", "{dir}/root-1.pub",
                 "--root-threshold", "2", "--manifest", "{dir}/manifest.pub"},
                1,
                "root: threshold 2 of 1 keys"},
        Refusal{"OverwritingAnotherKeysFile",
                {"keys", "new", "--out", "{dir}/payload.json", "--expires-in", "30d", "--root", "{dir}/root-1.pub",
                 "--root-threshold", "1", "--manifest", "{dir}/manifest.pub"},
                1,
                "payload.json exists"},
        Refusal{"BadDuration",
                {"keys", "new", "--previous", "{dir}/keys.json", "--out", "{dir}/keys.json", "--expires-in", "1y"},
                2,
                "--expires-in needs a length of time such as 7d, 36h, 90m or 3600s, not \"1y\""},
        Refusal{"RootSignatureByAManifestKey",
                {"keys", "sign", "--keys", "{dir}/keys.json", "--key", "{dir}/manifest.key"},
                1,
                "is not a root key of statement version 1"},
        Refusal{"RootSignatureTwice",
                {"keys", "sign", "--keys", "{dir}/keys.json", "--key", "{dir}/root-2.key"},
                1,
                "statement version 1 is already signed by"},
        Refusal{"RootSignatureByAPublicKeyFile",
                {"keys", "sign", "--keys", "{dir}/keys.json", "--key", "{dir}/root-1.pub"},
                1,
                "holds a public key; keys sign needs the private key"},
        Refusal{"ReleaseSignatureOfAnotherVersion",
                {"sign-release", "--key", "{dir}/release.key", "--platform", "linux", "--launcher-file",
                 "{dir}/orvane-launcher-2.5.4", "--launcher-version", "2.5.4", "--out", "{dir}/linux.sig"},
                1,
                "holds the signatures of another release: the signatures are of the linux release 2.5.3, not of "
                "2.5.4"},
        Refusal{"ReleaseSignatureTwiceByOneKey",
                {"sign-release", "--key", "{dir}/release.key", "--platform", "linux", "--launcher-file",
                 "{dir}/orvane-launcher", "--launcher-version", "2.5.3", "--out", "{dir}/linux.sig"},
                1,
                "is already signed by"},
        Refusal{"ReleaseSignatureOfAFileOfAnotherVersion",
                {"sign-release", "--key", "{dir}/release.key", "--platform", "linux", "--launcher-file",
                 "{dir}/orvane-launcher", "--launcher-version", "2.5.4", "--out", "{dir}/new.sig"},
                1,
                "is version 2.5.3 by its version marker, not 2.5.4"},
        Refusal{"ReleaseSignatureForTheOtherPlatform",
                {"sign-release", "--key", "{dir}/release.key", "--platform", "windows", "--launcher-file",
                 "{dir}/orvane-launcher", "--launcher-version", "2.5.3", "--out", "{dir}/new.sig"},
                1,
                "is not a Windows program (PE image)"},
        Refusal{"BuildWithTheSignaturesOfAnotherVersion",
                {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                 "--linux-launcher-version", "2.5.4", "--linux-launcher-url", "https://x/l", "--linux-launcher-file",
                 "{dir}/orvane-launcher-2.5.4", "--linux-launcher-signature", "{dir}/linux.sig", "--server",
                 "updates.orvane.test", "--sequence", "6"},
                1,
                "linux.sig does not sign the Linux launcher release 2.5.4: the signatures are of the linux release "
                "2.5.3, not of 2.5.4"},
        Refusal{"BuildWithTheOtherPlatformsSignatures",
                {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                 "--launcher-version", "2.5.3", "--launcher-url", "https://x/o.exe", "--launcher-file",
                 "{dir}/orvane-launcher.exe", "--launcher-signature", "{dir}/linux.sig"},
                1,
                "the signatures are of the linux release 2.5.3, not of a windows one"},
        Refusal{"BuildForNewLaunchersWithAnUnsignedRelease",
                {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                 "--launcher-version", "2.5.3", "--launcher-url", "https://x/o.exe", "--launcher-file",
                 "{dir}/orvane-launcher.exe", "--server", "updates.orvane.test", "--sequence", "6"},
                2,
                "needs --launcher-signature FILE.sig"},
        Refusal{"SignatureWithoutARelease",
                {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                 "--linux-launcher-signature", "{dir}/linux.sig"},
                2,
                "--linux-launcher-signature goes with --linux-launcher-version"},
        Refusal{
            "FreshnessWithoutAServer",
            {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1", "--channel", "beta"},
            2,
            "--channel goes with --server"},
        Refusal{"ServerGivenAsAnAddress",
                {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1", "--server",
                 "https://updates.orvane.test", "--sequence", "1"},
                2,
                "--server is the host name of the update address alone"},
        Refusal{"ServerWithoutASequence",
                {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1", "--server",
                 "updates.orvane.test"},
                2,
                "--server needs either --sequence N or --previous ENVELOPE"},
        Refusal{"BothSequenceAndPrevious",
                {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1", "--server",
                 "updates.orvane.test", "--sequence", "1", "--previous", "{dir}/manifest.json"},
                2,
                "--server needs either --sequence N or --previous ENVELOPE"},
        Refusal{"PreviousThatIsNoEnvelope",
                {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1", "--server",
                 "updates.orvane.test", "--previous", "{dir}/keys.json"},
                1,
                "keys.json is not a signed manifest whose payload decodes"},
        Refusal{"UnknownRole",
                {"keygen", "--role", "admin", "--private-key", "{dir}/admin.key"},
                2,
                "--role is root, manifest or release, not \"admin\""},
        Refusal{"VerifyWithRootWithoutAServer",
                {"verify", "--envelope", "{dir}/manifest.json", "--root", "{dir}/root-1.pub", "--root-threshold", "1"},
                2,
                "verify with --root needs --server"},
        Refusal{"VerifyThresholdAboveTheRoot",
                {"verify", "--envelope", "{dir}/manifest.json", "--root", "{dir}/root-1.pub", "--root-threshold", "2",
                 "--server", "updates.orvane.test"},
                2,
                "--root-threshold is more than the 1 --root keys given"},
        Refusal{"KeysWithoutASubcommand", {"keys", "--keys", "{dir}/keys.json"}, 2, "keys needs new, sign or show"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

// Each fault a launcher refuses, made once into an envelope or a launcher's state: the report names the check that
// fails, goes on with the others, and the tool fails naming the first.
TEST_F(CeremonyRefusalTest, VerifyNamesTheCheckThatFails)
{
    // Key files are read as text, and white space around the key is removed, because the key
    // itself is handed to the library below.
    const auto privateKey = [this](const std::string& name) {
        return std::string(trimSpace(test::readFile(dir / (name + ".key"))));
    };
    const std::string payload = test::readFile(dir / "payload.json");
    // The payload as given, signed by the key, under the world's statements.
    const auto envelope = [&](const std::string& bytes, const std::string& key) {
        // The envelope is made through the library, not the tool, because the sign command refuses
        // a key that the statement does not name, and one case needs just such an envelope. The
        // same key fills both signing places.
        return makeSignedEnvelope(bytes, {privateKey(key), {privateKey(key)}, statements()}).value;
    };
    // Parses the payload anew for each call, so one case's change does not reach another. The
    // result must be signed again, as a signature covers the exact bytes.
    const auto changed = [&](const char* key, nlohmann::ordered_json value) {
        nlohmann::ordered_json p = nlohmann::ordered_json::parse(payload);
        p[key] = std::move(value);
        return p.dump(2);
    };
    // Both names must mean the platform the test runs on: the record that is altered, the release
    // check expected to fail and the launcher verdict read at the end belong together.
    const char* platformRelease = platform::runsOnWindows() ? "windows release" : "linux release";
    const char* recordName = platform::runsOnWindows() ? "launcher" : "launcher_linux";
    struct Case {
        const char* name;
        std::string envelope;          // empty: the world's manifest.json
        std::vector<std::string> args; // besides --envelope and (unless they are given) the world's root keys
        std::string state;             // a launcher's update-trust file, if any
        std::string check;
        std::string says;
        bool launchersRefuse = true; // else only those from before the keys statement do
    };
    nlohmann::ordered_json byManifestKey = nlohmann::ordered_json::parse(payload);
    // Only the name of the signing key is changed, to the manifest key. That key is valid in the
    // statement but not for releases, so it counts for nothing and the report says 0 of the 1
    // needed.
    byManifestKey[recordName]["signatures"][0]["key"] = legacyPublic;
    TrustState ahead;
    // A launcher that has already taken sequence 9 from this server. The world's envelope has
    // sequence 5, so it must be refused as older.
    ahead.Servers[server] = {9, "2.6.0"};
    // Each case names the one check whose refusal is looked for. In the last case only launchers
    // from before the keys statement are affected, so the current launcher's verdict stays ok
    // although the tool still fails.
    const Case cases[] = {
        {"another server",
         {},
         {"--server", "staging.orvane.test"},
         {},
         "server",
         "made for \"updates.orvane.test\", not \"staging.orvane.test\""},
        {"another channel",
         {},
         {"--server", server, "--channel", "beta"},
         {},
         "channel",
         "made for \"live\", not \"beta\""},
        {"other root keys",
         {},
         {"--server", server, "--root", path("stranger.pub"), "--root-threshold", "1"},
         {},
         "keys statements",
         "it carries no keys statement signed by the root keys"},
        {"a stranger's manifest key",
         envelope(payload, "stranger"),
         {"--server", server},
         {},
         "manifest key",
         "signed by no manifest key in force"},
        {"expired",
         envelope(changed("expires", expiryAfter(std::chrono::system_clock::now(), -std::chrono::hours(1))),
                  "manifest"),
         {"--server", server},
         {},
         "expiry",
         "expired on"},
        {"a release signed by another key",
         envelope(byManifestKey.dump(2), "manifest"),
         {"--server", server},
         {},
         platformRelease,
         "launcher 2.5.3 is signed by 0 of the 1 release keys needed of statement version 1"},
        {"a sequence below the one taken",
         {},
         {"--server", server},
         trustStateJson(ahead),
         "sequence",
         "5 is below 9, which the launcher took"},
        {"the legacy key of other launchers",
         {},
         {"--server", server, "--public-key", path("stranger.pub")},
         {},
         "legacy signature",
         "it does not verify under",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"verify", "--envelope", path("case.json")};
        // A case that brings its own root keys replaces the world's. Adding both would leave the
        // proper root in the set, and "other root keys" would no longer test a foreign one.
        if (std::find(c.args.begin(), c.args.end(), "--root") == c.args.end())
            args.insert(args.end(), {"--root", root[0], "--root", root[1], "--root-threshold", "1"});
        test::writeFile(dir / "case.json", c.envelope.empty() ? test::readFile(dir / "manifest.json") : c.envelope);
        // The file stays in the folder for later cases but has no effect on them, since only a
        // case with a state passes --state.
        if (!c.state.empty()) {
            test::writeFile(dir / "state.json", c.state);
            args.insert(args.end(),
                        {"--state", path("state.json"), "--platform", platform::runsOnWindows() ? "windows" : "linux"});
        }
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = tool(args);
        EXPECT_EQ(run.status, 1) << run.out;
        const std::vector<std::string> lines = linesOf(run.out);
        // The check's name must stand at the start of the line: a search anywhere would let
        // "expiry" match the line of "statement expiry" as well.
        const auto refusal = std::find_if(lines.begin(), lines.end(), [&c](const std::string& line) {
            return line.starts_with(c.check + ": refused: ");
        });
        // The next line reads through the iterator, so a missing refusal has to stop the test
        // here. The cases after it are then not run.
        ASSERT_NE(refusal, lines.end()) << run.out;
        EXPECT_NE(refusal->find(c.says), std::string::npos) << *refusal;
        // The checks after it are still reported, down to each launcher's verdict.
        EXPECT_NE(run.out.find("legacy signature: "), std::string::npos) << run.out;
        // True when the verdict of this platform's launcher is not ok, which must agree with
        // launchersRefuse. For the legacy key case both sides are false.
        EXPECT_EQ(run.out.find(platform::runsOnWindows() ? "windows launcher: ok" : "linux launcher: ok") ==
                      std::string::npos,
                  c.launchersRefuse)
            << run.out;
        EXPECT_NE(run.err.find(": launchers refuse it: "), std::string::npos) << run.err;
        // One line feed means one message, even when a fault makes several checks or launcher
        // verdicts fail; the details stay in the report on standard output.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

} // namespace
} // namespace orvane::publish
