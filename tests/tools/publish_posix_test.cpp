/*
 * Tests the publishing side of a release in two ways: by calling the folder scan directly, and by
 * running the manifest tool as a separate program and judging its exit status, standard output and
 * standard error. Each test works in a temporary folder of its own that holds a small release, the
 * launcher programs and the realm settings. The end-to-end test passes files from key generation
 * through build and sign to verify, and compares the tool's output with what the library makes of
 * the same input. Two tables then drive the failures: one of command lines with their status and
 * message, one of changes that turn an accepted release into a refused one. The last tests cover
 * the help texts and the launcher programs of the current build.
 */
#include "publish/launcher_program.h"
#include "publish/publish.h"

#include "build_config.h"

#include "base/text.h"
#include "core/crypto/base64.h"
#include "core/crypto/ed25519.h"
#include "core/crypto/sha256.h"
#include "core/manifest/manifest.h"
#include "core/selfupdate/version_marker.h"
#include "pe_image/pe_image.h"
#include "support/temp_dir.h"
#include "tools/tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::publish {
namespace {

namespace fs = std::filesystem;

// Keeps the scanned folder one level below the temporary one, so a test can put files beside the
// release that a scan must not reach. googletest constructs a new fixture for each test, so no
// files carry over.
class FolderPosixTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Only names the folder. The tests create it by writing files into it, and so rely on
    // writeFile making missing parent folders.
    fs::path root() const { return dir / "release"; }
    Result<std::vector<FileEntry>> scan() const { return scanFolder(root(), "https://cdn.example"); }
};

TEST_F(FolderPosixTest, LinksToFilesArePublishedAndLinksToFoldersAreNotFollowed)
{
    // Three bytes, so the size check at the end can tell the target's content from the link
    // itself, whose own size would be the length of the path it stores.
    test::writeFile(root() / "Data" / "patch-T.mpq", "abc");
    test::writeFile(dir / "outside" / "secret.txt", "not for the web");
    fs::create_symlink(root() / "Data" / "patch-T.mpq", root() / "linked.mpq");
    // Following this link would publish outside/secret.txt, a file that lies beside the release
    // and not in it.
    fs::create_directory_symlink(dir / "outside", root() / "outside");
    // A link back up must not walk the tree forever.
    fs::create_directory_symlink(root(), root() / "Data" / "loop");

    const Result<std::vector<FileEntry>> files = scan();
    ASSERT_TRUE(files.ok()) << files.error.text();
    // One real file and one link to it make two entries; anything found through either folder link
    // would raise the count. It is an assertion because the lines below index into the list.
    ASSERT_EQ(files.value.size(), 2u);
    // The entries are compared by position, so the scan has to return them in a fixed order,
    // whatever order the file system lists them in.
    EXPECT_EQ(files.value[0].path, "Data/patch-T.mpq");
    EXPECT_EQ(files.value[1].path, "linked.mpq");
    // A link to a file is published with the hash and size of the file it points to, under the
    // link's own path.
    EXPECT_EQ(files.value[1].sha256, files.value[0].sha256);
    EXPECT_EQ(files.value[1].size, 3);
}

TEST_F(FolderPosixTest, BrokenLinkFailsInsteadOfBeingDropped)
{
    test::writeFile(root() / "a.txt", "a");
    // create_symlink does not check its target, so this leaves a link to a file that was never
    // written. Link and target have different names, which lets the check below demand the link's
    // name in the message.
    fs::create_symlink(root() / "gone.mpq", root() / "Data.mpq");
    const Result<std::vector<FileEntry>> files = scan();
    EXPECT_FALSE(files.ok());
    EXPECT_NE(files.error.text().find("Data.mpq"), std::string::npos) << files.error.text();
}

TEST_F(FolderPosixTest, NamesTheLauncherCannotRepresentFail)
{
    // The byte 0xff cannot occur in UTF-8. The second name is a single file on POSIX, where a
    // backslash is an ordinary character, but on Windows the same text means patch-T.mpq inside
    // the folder Data.
    for (const char* name : {"bad\xff.mpq", "Data\\patch-T.mpq"}) {
        // A fresh folder for each name, so that the first bad name cannot be the cause of the
        // second failure.
        test::TempDir other;
        // An acceptable file next to the bad one shows that a single bad name fails the whole scan
        // and is not merely left out of the list.
        test::writeFile(other / "ok.txt", "x");
        test::writeFile(other.path() / name, "x");
        const Result<std::vector<FileEntry>> files = scanFolder(other.path(), "https://cdn.example");
        EXPECT_FALSE(files.ok()) << quote(name);
    }
}

TEST_F(FolderPosixTest, UnreadableFileFailsWithTheSystemsReason)
{
    // Root can read a file whatever its mode, so the scan would succeed and the expectation below
    // would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    test::writeFile(root() / "locked.mpq", "x");
    // Mode 000 stops reading but not the later removal of the file, since deleting depends on the
    // permissions of the folder that holds it.
    fs::permissions(root() / "locked.mpq", fs::perms::none);
    const Result<std::vector<FileEntry>> files = scan();
    EXPECT_FALSE(files.ok());
    // The system's error code has to survive up to the caller; message text alone would not
    // satisfy this check.
    EXPECT_EQ(files.error.systemCode(), std::errc::permission_denied) << files.error.text();
}

using test::runTool;
using test::ToolRun;

// Stand-ins for the launcher programs of a release: a Windows program with its version resource, and a Linux one
// with the version marker its build embeds.
std::string windowsLauncher(bool withVersion = true)
{
    pe::PeImageOptions options;
    // A version resource has four parts. The tests announce this program as 2.5.3 and the tool
    // accepts it, so the missing last part counts as zero.
    options.version = {2, 5, 3, 0};
    // Without the resource the image is still a Windows program, which separates "has no version"
    // from "is not a Windows program" in the tests.
    options.withVersionResource = withVersion;
    const std::vector<unsigned char> image = pe::buildPeImage(options).bytes;
    // Building the string from a range keeps the zero bytes of the image; building it from a plain
    // pointer would stop at the first one.
    return std::string(image.begin(), image.end());
}

// An empty marker leaves out the prefix, the version and the closing zero together, which gives a
// Linux program that carries no version at all.
std::string linuxLauncher(std::string_view marker = "2.5.3")
{
    // The literal is split because a hex escape takes in every hex digit that follows it, and the
    // E of ELF is one. Its 7 bytes and the 9 zero bytes after it fill the 16 identification bytes
    // an ELF file starts with. The version text is closed by a zero byte, added as a one-character
    // string because appending the literal "\0" would add nothing.
    return std::string("\x7f"
                       "ELF\x02\x01\x01",
                       7) +
           std::string(9, '\0') + "program bytes" +
           (marker.empty() ? std::string()
                           : std::string(launcherVersionMarkerPrefix) + std::string(marker) + std::string(1, '\0'));
}

// Runs the tool on files in a temporary folder. It has no SetUp of its own: a test that needs a
// release calls makeRelease() first, while the help tests do without one.
class ManifestToolTest : public ::testing::Test {
protected:
    test::TempDir dir;

    std::string path(std::string_view name) const { return (dir / name).string(); }

    // Writes the inputs that buildArgs() names. The launcher programs and realms.json go beside
    // the release folder, not into it, so the scan does not publish them as game files.
    void makeRelease() const
    {
        test::writeFile(dir / "release" / "Data" / "patch-T.mpq", std::string(70000, 'p'));
        // The folder name has a blank and the file name has two letters outside ASCII, so the
        // address made from this path must be percent-encoded: the blank becomes %20 and each of
        // the two letters becomes %C3%A9.
        test::writeFile(dir / "release" / "Interface" / "AddOns" / "Orvane" / "Mon Dossier" / "\xc3\xa9t\xc3\xa9.lua",
                        "-- lua");
        test::writeFile(dir / "Orvane.exe", windowsLauncher());
        test::writeFile(dir / "orvane-launcher", linuxLauncher());
        test::writeFile(dir / "realms.json", R"({"realms": [{"id": "ptr", "name": "PTR",
            "realmlist": "logon.example.net:3724", "realm_name": "PTR"}], "default_environment": "ptr"})");
    }

    // A complete build command without --out, so the payload goes to standard output; a test that
    // wants a file appends that option. The version 2.5.3 has to agree with the programs
    // makeRelease() writes, and the addresses and content version with expectedPayload().
    std::vector<std::string> buildArgs() const
    {
        return {"build",
                "--folder",
                path("release"),
                "--base-url",
                "https://cdn.example/wow",
                "--version",
                "content-7",
                "--realms",
                path("realms.json"),
                "--launcher-version",
                "2.5.3",
                "--launcher-url",
                "https://cdn.example/Orvane.exe",
                "--launcher-file",
                path("Orvane.exe"),
                "--linux-launcher-version",
                "2.5.3",
                "--linux-launcher-url",
                "https://cdn.example/orvane-launcher",
                "--linux-launcher-file",
                path("orvane-launcher")};
    }

    // The payload the tool should print for the options of buildArgs(), made by the library without the tool's
    // checks of the launcher files.
    Result<Payload> expectedPayload() const
    {
        // These values repeat those in buildArgs(). If one side changes alone, the comparison of
        // the two payloads fails.
        const Result<LauncherRelease> launcher =
            describeLauncher(dir / "Orvane.exe", "2.5.3", "https://cdn.example/Orvane.exe");
        const Result<LauncherRelease> linuxRelease =
            describeLauncher(dir / "orvane-launcher", "2.5.3", "https://cdn.example/orvane-launcher");
        // Reads realms.json from the test's folder at the time of the call, so a change made after
        // makeRelease() shows up in the payload.
        const Result<RealmSettings> realms = parseRealms(test::readFile(dir / "realms.json"));
        // Goes through pointers to the three errors, because the results have different value
        // types, and hands on the first failure. None of the values is used until all three errors
        // have been checked.
        for (const Error* e : {&launcher.error, &linuxRelease.error, &realms.error})
            if (e->failed())
                return Result<Payload>::failure(*e);
        // The fields are filled by position: folder, base address, content version, Windows
        // launcher, Linux launcher, realms. The two launchers have the same type, so swapping them
        // would still compile.
        return buildPayload({dir / "release", "https://cdn.example/wow", "content-7", launcher.value,
                             linuxRelease.value, realms.value});
    }
};

// Each step uses files written by the one before it, so the prerequisites are assertions that stop
// the test, while details that later steps do not need are expectations.
TEST_F(ManifestToolTest, KeygenBuildSignVerifyEndToEnd)
{
    makeRelease();

    const ToolRun keygen =
        runTool(dir, {"keygen", "--private-key", path("private.key"), "--public-key", path("public.key")});
    ASSERT_EQ(keygen.status, 0) << keygen.err;
    // An Ed25519 public key has 32 bytes, which base64 turns into 44 characters (11 groups of 4);
    // the newline after it makes 45.
    ASSERT_EQ(keygen.out.size(), 45u) << keygen.out;
    // Drops the newline, so the key can be compared and passed as an argument.
    const std::string publicKey = keygen.out.substr(0, 44);
    // The public key file is a PEM public key, which sign refuses to take for the private key.
    const Result<std::string> pem = publicKeyPem(publicKey);
    ASSERT_TRUE(pem.ok()) << pem.error.text();
    // rfind with position 0 can match only at the start of the text, so this is a test for a
    // prefix.
    EXPECT_EQ(pem.value.rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u) << pem.value;
    EXPECT_EQ(test::readFile(dir / "public.key"), pem.value);
    struct stat st {};
    ASSERT_EQ(::stat(path("private.key").c_str(), &st), 0);
    // The mask removes the file type bits from st_mode. What remains must be read and write for
    // the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Derives the public key again from the file on disk, which shows that the saved private key
    // belongs to the public key that was printed. The text is trimmed because the key functions
    // take the key without the whitespace around it in the file.
    const Result<std::string> derived = publicKeyOf(trimSpace(test::readFile(dir / "private.key")));
    ASSERT_TRUE(derived.ok()) << derived.error.text();
    EXPECT_EQ(derived.value, publicKey);

    std::vector<std::string> build = buildArgs();
    build.insert(build.end(), {"--out", path("payload.json")});
    const ToolRun built = runTool(dir, build);
    ASSERT_EQ(built.status, 0) << built.err;
    // With --out the payload goes to the file alone and standard output stays empty.
    EXPECT_EQ(built.out, "");
    const std::string payload = test::readFile(dir / "payload.json");
    // The program prints what the library makes of the same options.
    const Result<Payload> expected = expectedPayload();
    ASSERT_TRUE(expected.ok()) << expected.error.text();
    // The tool ends the payload with one newline that payloadJson() does not add. That newline is
    // part of the file that is signed below, so it also has to come back from verify.
    EXPECT_EQ(payload, payloadJson(expected.value) + "\n");
    ASSERT_TRUE(expected.value.launcher && expected.value.launcherLinux);
    // Checks the hash against the bytes the test wrote itself; comparing tool and library alone
    // would not show an error that both share.
    EXPECT_EQ(expected.value.launcherLinux->sha256, sha256Hex(linuxLauncher()));
    EXPECT_NE(payload.find("https://cdn.example/wow/Interface/AddOns/Orvane/Mon%20Dossier/%C3%A9t%C3%A9.lua"),
              std::string::npos)
        << payload;
    // A second run without --out must print the same bytes, so the result depends neither on where
    // it is written nor on the run.
    EXPECT_EQ(runTool(dir, buildArgs()).out, payload);

    // Giving sign the wrong half of the key pair is caught by the file's content and answered with
    // the option that produces the right file.
    const ToolRun withPublicKey =
        runTool(dir, {"sign", "--key", path("public.key"), "--payload", path("payload.json")});
    EXPECT_EQ(withPublicKey.status, 1);
    EXPECT_EQ(withPublicKey.err, "orvane-manifest: " + path("public.key") +
                                     " holds a public key; sign needs the private key keygen wrote with "
                                     "--private-key\n");
    EXPECT_EQ(withPublicKey.out, "");

    const ToolRun signedRun = runTool(dir, {"sign", "--key", path("private.key"), "--payload", path("payload.json")});
    ASSERT_EQ(signedRun.status, 0) << signedRun.err;
    test::writeFile(dir / "envelope.json", signedRun.out);

    const ToolRun verified = runTool(dir, {"verify", "--public-key", publicKey, "--envelope", path("envelope.json")});
    ASSERT_EQ(verified.status, 0) << verified.err;
    // Verify prints the payload it took out of the envelope, byte for byte as it was signed,
    // including the final newline.
    EXPECT_EQ(verified.out, payload);

    // What the launcher does with it: the same bytes under the core verifier.
    const nlohmann::json envelope = nlohmann::json::parse(signedRun.out);
    // Both envelope fields are base64 text. The signature covers the decoded payload, not its
    // encoded form, so decoding comes before the check.
    const std::optional<std::string> carried = decodeBase64(envelope.at("payload").get<std::string>());
    const std::optional<std::string> signature = decodeBase64(envelope.at("signature").get<std::string>());
    ASSERT_TRUE(carried && signature);
    EXPECT_EQ(*carried, payload);
    EXPECT_TRUE(ed25519Verify(*decodeBase64(publicKey), *carried, *signature));
}

struct StatusCase {
    // Becomes the last part of the test's name, where googletest accepts only letters, digits and
    // underscores and wants each name once.
    const char* name;
    std::vector<std::string> args; // "{dir}" stands for the test's folder
    // In these cases 2 stands for a wrong command line, 1 for a command that was understood but
    // failed, and 0 for success.
    int status;
    // A part of the expected message, not the whole of it. Placeholders are replaced here too, so
    // a message can name a path in the test's folder.
    const char* stderrHas;
};

// googletest finds this function by the type of its argument and uses it to print the parameter;
// otherwise it would show the raw bytes of the struct.
void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class ManifestToolStatusTest : public ManifestToolTest, public ::testing::WithParamInterface<StatusCase> {
protected:
    // Prepares the files for all cases before each one, so a row of the table can use any of them
    // without steps of its own. The release comes from makeRelease(); the rest is added beside it.
    void SetUp() override
    {
        makeRelease();
        // A minimal payload written by hand. Its hash has the right form, 64 hex digits, but
        // belongs to no file here; the cases that use it look only at the payload, not at the
        // files it lists.
        test::writeFile(dir / "payload.json", R"({"version": "v1", "files": [{"path": "Data/patch-T.mpq",
            "url": "https://x/p", "sha256": ")" + std::string(64, 'a') +
                                                  R"(", "size": 1}]})");
        // Stands for a key the user already has. The test body compares this content after every
        // case.
        test::writeFile(dir / "existing.key", "keep me\n");
        // This file and the next are programs of the right kind that lack only the version, so
        // their cases reach the version check and fail there.
        test::writeFile(dir / "unversioned.exe", windowsLauncher(false));
        test::writeFile(dir / "unmarked-program", linuxLauncher(""));
        // The envelope is signed with the first pair. The second lends only its public key, which
        // is well formed but does not match the signature.
        const KeyPair pair = generateKeyPair().value;
        const KeyPair other = generateKeyPair().value;
        test::writeFile(dir / "private.key", pair.privateKey + "\n");
        // Made by the library, so the verify cases do not depend on the tool's own build and sign
        // commands.
        test::writeFile(dir / "envelope.json",
                        makeEnvelope(test::readFile(dir / "payload.json"), pair.privateKey).value);
        // The keys are new in each run, so the table can only name them by placeholder.
        keys = {{"{public}", pair.publicKey}, {"{other}", other.publicKey}};
    }

    // Placeholder and replacement, filled by SetUp() and read by expand().
    std::vector<std::pair<std::string, std::string>> keys;

    // Looks for the placeholder anywhere in the text, since an argument such as
    // --public-key={public} has it in the middle. Only the first occurrence of each placeholder is
    // replaced, so a table entry may hold each of them once.
    std::string expand(std::string text) const
    {
        for (const auto& [placeholder, value] : keys)
            if (const std::size_t at = text.find(placeholder); at != std::string::npos)
                text.replace(at, placeholder.size(), value);
        // 5 is the length of "{dir}". The folder differs from test to test and is known only here.
        if (const std::size_t at = text.find("{dir}"); at != std::string::npos)
            text.replace(at, 5, dir.str());
        return text;
    }

    // Expands a whole command line; the order and number of the arguments stay as they are.
    std::vector<std::string> expand(const std::vector<std::string>& args) const
    {
        std::vector<std::string> out;
        for (const std::string& arg : args)
            out.push_back(expand(arg));
        return out;
    }
};

TEST_P(ManifestToolStatusTest, ExitStatusAndMessage)
{
    const ToolRun run = runTool(dir, expand(GetParam().args));
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_NE(run.err.find(expand(GetParam().stderrHas)), std::string::npos) << run.err;
    // A wrong command line is answered with the usage text as well as the reason.
    if (GetParam().status == 2) {
        EXPECT_NE(run.err.find("usage: orvane-manifest"), std::string::npos) << run.err;
    }
    // Output on failure could end up in a redirected file and be taken for a payload or an
    // envelope, so there must be none.
    if (GetParam().status != 0) {
        EXPECT_EQ(run.out, "");
    }
    // A failure that is not about usage is a single line: one newline, and no usage text that
    // would hide the reason.
    if (GetParam().status == 1) {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // A failed keygen never touches a key that is already there.
    EXPECT_EQ(test::readFile(dir / "existing.key"), "keep me\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestToolStatusTest,
    ::testing::Values(
        StatusCase{"NoCommand", {}, 2, "no command given"},
        StatusCase{"UnknownCommand", {"publish"}, 2, "unknown command \"publish\""},
        StatusCase{"MissingOption",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x"},
                   2,
                   "build needs --version"},
        StatusCase{"OptionWithoutValue",
                   {"sign", "--payload", "{dir}/payload.json", "--key"},
                   2,
                   "option --key needs a value"},
        StatusCase{"UnknownOption",
                   {"verify", "--public-key", "{public}", "--envelope", "{dir}/envelope.json", "--colour", "red"},
                   2,
                   "unknown option --colour for verify"},
        StatusCase{"RepeatedOption",
                   {"sign", "--key", "{dir}/private.key", "--key", "{dir}/private.key", "--payload", "x"},
                   2,
                   "option --key is given twice"},
        StatusCase{"StrayArgument", {"verify", "{dir}/envelope.json"}, 2, "unexpected argument"},
        StatusCase{"PartialLauncherRelease",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                    "--launcher-version", "2.5.3"},
                   2,
                   "go together"},
        StatusCase{"PlainHttpBaseUrl",
                   {"build", "--folder", "{dir}/release", "--base-url", "http://cdn.example/wow", "--version", "v1"},
                   2,
                   "--base-url must be an https:// address (the launcher refuses any other), not "
                   "\"http://cdn.example/wow\""},
        StatusCase{"PlainHttpLauncherUrl",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                    "--launcher-version", "2.5.3", "--launcher-url", "HTTP://cdn.example/O.exe", "--launcher-file",
                    "{dir}/Orvane.exe"},
                   2,
                   "--launcher-url must be an https:// address"},
        StatusCase{"PartialLinuxLauncherRelease",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                    "--linux-launcher-url", "https://x/orvane-launcher", "--linux-launcher-file",
                    "{dir}/orvane-launcher"},
                   2,
                   "--linux-launcher-version, --linux-launcher-url and --linux-launcher-file go together"},
        StatusCase{"PlainHttpLinuxLauncherUrl",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                    "--linux-launcher-version", "2.5.3", "--linux-launcher-url", "http://x/orvane-launcher",
                    "--linux-launcher-file", "{dir}/orvane-launcher"},
                   2,
                   "--linux-launcher-url must be an https:// address"},
        StatusCase{"LauncherVersionThatIsNoReleaseVersion",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                    "--launcher-version", "2.5.3-rc1", "--launcher-url", "https://x/O.exe", "--launcher-file",
                    "{dir}/Orvane.exe"},
                   1,
                   "orvane-manifest: launcher release: version \"2.5.3-rc1\" is not numbers separated by dots, such "
                   "as 2.7.0\n"},
        StatusCase{"LauncherFileOfAnotherVersion",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                    "--launcher-version", "2.6", "--launcher-url", "https://x/O.exe", "--launcher-file",
                    "{dir}/Orvane.exe"},
                   1,
                   "orvane-manifest: launcher release: {dir}/Orvane.exe is version 2.5.3.0 by its version resource, "
                   "not 2.6\n"},
        StatusCase{"LauncherFileWithoutAVersion",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                    "--launcher-version", "2.5.3", "--launcher-url", "https://x/O.exe", "--launcher-file",
                    "{dir}/unversioned.exe"},
                   1,
                   "orvane-manifest: launcher release: {dir}/unversioned.exe has no version resource\n"},
        StatusCase{"LinuxProgramAsTheWindowsLauncher",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                    "--launcher-version", "2.5.3", "--launcher-url", "https://x/O.exe", "--launcher-file",
                    "{dir}/orvane-launcher"},
                   1,
                   "is not a Windows program (PE image): it is a Linux program (ELF)\n"},
        StatusCase{"LinuxLauncherFileOfAnotherVersion",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                    "--linux-launcher-version", "2.5.4", "--linux-launcher-url", "https://x/l", "--linux-launcher-file",
                    "{dir}/orvane-launcher"},
                   1,
                   "orvane-manifest: Linux launcher release: {dir}/orvane-launcher is version 2.5.3 by its version "
                   "marker, not 2.5.4\n"},
        StatusCase{"LinuxLauncherFileWithoutAMarker",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                    "--linux-launcher-version", "2.5.3", "--linux-launcher-url", "https://x/l", "--linux-launcher-file",
                    "{dir}/unmarked-program"},
                   1,
                   "orvane-manifest: Linux launcher release: {dir}/unmarked-program carries no version marker"},
        StatusCase{"WindowsProgramAsTheLinuxLauncher",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                    "--linux-launcher-version", "2.5.3", "--linux-launcher-url", "https://x/l", "--linux-launcher-file",
                    "{dir}/Orvane.exe"},
                   1,
                   "is not a Linux program (ELF): it is a Windows program (PE image)\n"},
        StatusCase{"TextAsTheLinuxLauncher",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1",
                    "--linux-launcher-version", "2.5.3", "--linux-launcher-url", "https://x/l", "--linux-launcher-file",
                    "{dir}/realms.json"},
                   1,
                   "realms.json is not a Linux program (ELF)\n"},
        StatusCase{"EqualsForm", {"verify", "--public-key={public}", "--envelope={dir}/envelope.json"}, 0, ""},
        StatusCase{"OtherKey",
                   {"verify", "--public-key", "{other}", "--envelope", "{dir}/envelope.json"},
                   1,
                   "does not verify"},
        StatusCase{"ShortKey",
                   {"verify", "--public-key", "AAAA", "--envelope", "{dir}/envelope.json"},
                   1,
                   "public key is 3 bytes"},
        StatusCase{
            "EnvelopeMissing", {"verify", "--public-key", "{public}", "--envelope", "{dir}/nope.json"}, 1, "nope.json"},
        StatusCase{
            "KeyFileMissing", {"sign", "--key", "{dir}/nope.key", "--payload", "{dir}/payload.json"}, 1, "nope.key"},
        StatusCase{"SigningAnEnvelope",
                   {"sign", "--key", "{dir}/private.key", "--payload", "{dir}/envelope.json"},
                   1,
                   "payload has no \"version\""},
        StatusCase{"KeygenOverAnExistingKey", {"keygen", "--private-key", "{dir}/existing.key"}, 1, "existing.key"},
        StatusCase{"FolderMissing",
                   {"build", "--folder", "{dir}/nope", "--base-url", "https://x", "--version", "v1"},
                   1,
                   "nope"},
        StatusCase{"BrokenRealms",
                   {"build", "--folder", "{dir}/release", "--base-url", "https://x", "--version", "v1", "--realms",
                    "{dir}/private.key"},
                   1,
                   "private.key: realms are not JSON"}),
    [](const ::testing::TestParamInfo<StatusCase>& param) { return std::string(param.param.name); });

// A change that makes the good release one the launcher refuses, and the launcher's reason.
struct RefusedRelease {
    const char* name;
    // Gets the test's folder and not the release folder inside it, because some changes concern
    // the launcher programs or realms.json.
    std::function<void(const fs::path& dir)> change;
    // Compared as part of the complete message of sign and verify, so it must match the wording
    // exactly.
    std::string reason;
    // Set for rows about a name or a size that is not accepted. The row with two spellings of one
    // name leaves it false, since the list of accepted files would not explain that refusal.
    bool strayFile = false; // build then says which files the launcher takes
    // What build says instead when its own check of the launcher files comes first: the end of its message.
    std::string buildRefusal = {};
};

void PrintTo(const RefusedRelease& c, std::ostream* os)
{
    *os << c.name;
}

// Each row breaks one rule and leaves the rest of the release good. The size row grows the patch
// file to 104857601 bytes, one more than the limit of 100 * 1024 * 1024 = 104857600. The rows with
// an empty launcher file have two messages: build stops at its own check of the program's format,
// while sign and verify see only the payload and refuse its metadata.
const RefusedRelease refusedReleases[] = {
    {"StrayFile", [](const fs::path& dir) { test::writeFile(dir / "release/Thumbs.db", "x"); },
     "manifest path is outside the launcher allowlist: Thumbs.db", true},
    {"DeviceName", [](const fs::path& dir) { test::writeFile(dir / "release/Interface/AddOns/Orvane/con.lua", "x"); },
     "managed path \"Interface/AddOns/Orvane/con.lua\" names a Windows device", true},
    {"SameFileInTwoCases",
     [](const fs::path& dir) {
         // Needs a file system that tells upper from lower case, or the second write would replace
         // the first file and no duplicate would exist.
         test::writeFile(dir / "release/Interface/AddOns/Orvane/core.lua", "a");
         test::writeFile(dir / "release/Interface/AddOns/Orvane/CORE.lua", "b");
     },
     "duplicate managed path \"Interface/AddOns/Orvane/core.lua\" (the same file as "
     "\"Interface/AddOns/Orvane/CORE.lua\")"},
    {"FileOverTheSizeLimit", [](const fs::path& dir) { fs::resize_file(dir / "release/Data/patch-T.mpq", 104857601); },
     "invalid metadata for Data/patch-T.mpq", true},
    {"EmptyLauncherFile", [](const fs::path& dir) { test::writeFile(dir / "Orvane.exe", ""); },
     "invalid launcher update metadata", false, "Orvane.exe is not a Windows program (PE image)\n"},
    {"EmptyLinuxLauncherFile", [](const fs::path& dir) { test::writeFile(dir / "orvane-launcher", ""); },
     "invalid launcher update metadata", false, "orvane-launcher is not a Linux program (ELF)\n"},
    {"RealmListWithABlank",
     [](const fs::path& dir) {
         // The blank in the realm list address is the fault. The file still parses, also as a bare
         // array without a default environment, because the test later needs expectedPayload() to
         // succeed.
         test::writeFile(dir / "realms.json",
                         R"([{"id": "ptr", "name": "PTR", "realmlist": "logon example", "realm_name": "PTR"}])");
     },
     "invalid realm environment metadata"},
    {"DefaultEnvironmentNotARealm",
     [](const fs::path& dir) {
         // Each part is well formed; only the default "live" names no realm in the list, whose
         // single id is "ptr".
         test::writeFile(dir / "realms.json", R"({"realms": [{"id": "ptr", "name": "PTR",
            "realmlist": "logon.example.net:3724", "realm_name": "PTR"}], "default_environment": "live"})");
     },
     "default realm environment is missing"},
};

// Adds only the parameter to the fixture. The release is made in the test body, which has to build
// it once before changing it.
class RefusedReleaseTest : public ManifestToolTest, public ::testing::WithParamInterface<RefusedRelease> {};

// The launcher refuses a manifest as a whole and stops updating, so the publisher must never build, sign or pass one.
TEST_P(RefusedReleaseTest, BuildSignAndVerifyFailNamingTheRuleAndTheFile)
{
    makeRelease();
    // The unchanged release has to build first; only then does the failure below prove anything
    // about the change.
    const ToolRun good = runTool(dir, buildArgs());
    ASSERT_EQ(good.status, 0) << good.err;

    GetParam().change(dir.path());
    // Shared by sign and verify, which put the path of their input file in front of it.
    const std::string refusal = "the launcher refuses this manifest: " + GetParam().reason + "\n";
    const ToolRun built = runTool(dir, buildArgs());
    EXPECT_EQ(built.status, 1);
    EXPECT_EQ(built.out, "");
    if (!GetParam().buildRefusal.empty()) {
        // Only the end is compared, because the table is fixed before the test's folder, whose
        // path comes earlier in the message, exists.
        EXPECT_TRUE(built.err.ends_with(GetParam().buildRefusal)) << built.err;
    } else {
        const std::string accepted = "; the launcher accepts only Data/patch-T.mpq and files under "
                                     "Interface/AddOns/Orvane/, Interface/AddOns/OrvaneMultiSpecs/ and "
                                     "Interface/AddOns/OrvaneHeroicUI/, each of at most 100 MiB (104857600 bytes)";
        // The whole of standard error is compared, so an extra line or a missing explanation fails
        // the test as well.
        EXPECT_EQ(built.err, "orvane-manifest: the launcher refuses this manifest: " + GetParam().reason +
                                 (GetParam().strayFile ? accepted : "") + "\n");
    }

    // The same payload made without the tool's checks, as a hand-edited file would be.
    const Result<Payload> payload = expectedPayload();
    // The library functions must still produce a payload from the changed release, otherwise sign
    // and verify would have nothing to refuse.
    ASSERT_TRUE(payload.ok()) << payload.error.text();
    test::writeFile(dir / "payload.json", payloadJson(payload.value));
    const KeyPair keys = generateKeyPair().value;
    test::writeFile(dir / "private.key", keys.privateKey + "\n");

    const ToolRun signedRun = runTool(dir, {"sign", "--key", path("private.key"), "--payload", path("payload.json")});
    EXPECT_EQ(signedRun.status, 1);
    EXPECT_EQ(signedRun.err, "orvane-manifest: " + path("payload.json") + ": " + refusal);
    EXPECT_EQ(signedRun.out, "");

    // Signed by the library with the matching key, so the signature is good and verify can fail
    // only because of the manifest's content.
    test::writeFile(dir / "envelope.json", makeEnvelope(test::readFile(dir / "payload.json"), keys.privateKey).value);
    const ToolRun verified =
        runTool(dir, {"verify", "--public-key", keys.publicKey, "--envelope", path("envelope.json")});
    EXPECT_EQ(verified.status, 1);
    EXPECT_EQ(verified.err, "orvane-manifest: " + path("envelope.json") + ": " + refusal);
    // Even with a valid signature the refused payload is not printed.
    EXPECT_EQ(verified.out, "");
}

// Runs the test once for each row, so a new rule needs only a new entry in refusedReleases.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedReleaseTest, ::testing::ValuesIn(refusedReleases),
                         [](const ::testing::TestParamInfo<RefusedRelease>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(ManifestToolTest, EachCommandHasItsOwnHelp)
{
    // Three ways to ask for the same text. The second gives a folder that does not exist and
    // leaves out required options, so the request for help has to win over those checks.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"build", "--help"}, {"build", "--folder", "x", "-h"}, {"help", "build"}}) {
        const ToolRun run = runTool(dir, args);
        EXPECT_EQ(run.status, 0) << args[1];
        EXPECT_EQ(run.err, "");
        // The usage line of build must come first, with no general introduction before it.
        EXPECT_EQ(run.out.rfind("usage: orvane-manifest build --folder DIR", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("Data/patch-T.mpq"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("100 MiB"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("--linux-launcher-file FILE"), std::string::npos) << run.out;
        // The name of another command would mean that the general help was printed instead.
        EXPECT_EQ(run.out.find("keygen"), std::string::npos) << run.out;
    }
    // A wrong option shows the usage of its own command only.
    const ToolRun wrong = runTool(dir, {"sign", "--colour", "red"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("usage: orvane-manifest sign --key"), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.err.find("keygen"), std::string::npos) << wrong.err;
}

// The launcher as this build makes it is a Linux release of the version it reports, which the tool takes.
TEST_F(ManifestToolTest, LauncherOfThisBuildIsTheLinuxReleaseOfItsVersion)
{
    // The paths come from the build configuration. Both launcher programs are checked, as each has
    // to carry the marker.
    for (const char* program : {ORVANE_LAUNCHER_EXE, ORVANE_LAUNCHER_DEMO_EXE}) {
        const Result<ProgramVersion> read = readProgramVersion(program);
        ASSERT_TRUE(read.ok()) << read.error.text();
        EXPECT_EQ(read.value.format, ProgramFormat::elf) << program;
        EXPECT_EQ(read.value.version, build::launcherVersion) << program;
    }
    // The tool carries the marker's prefix, to look for it, and no version.
    const Result<ProgramVersion> tool = readProgramVersion(ORVANE_MANIFEST_EXE);
    // A bare prefix must count as a program without a version and not be read as a marker with
    // whatever bytes follow it.
    EXPECT_TRUE(tool.error.is(launcherProgramUnversionedKind)) << tool.error.text();

    // A sanitizer build's program is larger than any release the manifest may name.
    if (fs::file_size(ORVANE_LAUNCHER_EXE) > static_cast<std::uintmax_t>(maxManagedFileSize))
        GTEST_SKIP() << ORVANE_LAUNCHER_EXE << " is larger than a launcher release may be";
    // The size check comes after the marker checks, so those still run in a build whose launcher
    // is too large for the rest.
    makeRelease();
    // Names only a Linux launcher, with no realms and no Windows program, which also shows that
    // these parts of a release are optional.
    std::vector<std::string> args = {"build",
                                     "--folder",
                                     path("release"),
                                     "--base-url",
                                     "https://cdn.example/wow",
                                     "--version",
                                     "content-7",
                                     "--linux-launcher-version",
                                     build::launcherVersion,
                                     "--linux-launcher-url",
                                     "https://cdn.example/orvane-launcher",
                                     "--linux-launcher-file",
                                     ORVANE_LAUNCHER_EXE};
    const ToolRun built = runTool(dir, args);
    ASSERT_EQ(built.status, 0) << built.err;
    const nlohmann::json payload = nlohmann::json::parse(built.out);
    EXPECT_EQ(payload["launcher_linux"]["version"], build::launcherVersion);
    EXPECT_EQ(payload["launcher_linux"]["sha256"], sha256Hex(test::readFile(ORVANE_LAUNCHER_EXE)));
    // A launcher that was not given is left out of the payload altogether, not written as an empty
    // entry.
    EXPECT_FALSE(payload.contains("launcher"));

    // This build's file announced as the next release would be offered again at every start.
    const std::string next = std::string(build::launcherVersion) + ".1";
    args[8] = next;
    const ToolRun refused = runTool(dir, args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "orvane-manifest: Linux launcher release: " + std::string(ORVANE_LAUNCHER_EXE) +
                               " is version " + build::launcherVersion + " by its version marker, not " + next + "\n");
}

TEST_F(ManifestToolTest, HelpGoesToTheStandardOutput)
{
    const ToolRun run = runTool(dir, {"help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The two blanks before and the dashes after the name match a command's entry in the list, so
    // a mention of the word elsewhere in the text is not enough.
    for (const char* command : {"keygen", "build", "sign", "verify"})
        EXPECT_NE(run.out.find(std::string("  ") + command + " --"), std::string::npos) << command;
}

} // namespace
} // namespace orvane::publish
