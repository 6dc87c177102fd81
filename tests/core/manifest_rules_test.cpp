/*
 * Checks the manifest rules without a network: which paths may be managed, what a realmlist may
 * look like, how versions compare, and how a payload is decoded and then validated. Decoding and
 * validation are separate steps. The decoder looks at JSON types and accepts values the validator
 * would refuse, while the validator works on a filled Manifest and reports the first broken rule.
 * Most checks are tables of inputs with exact error texts, so both the wording and the order of
 * the rules are pinned here.
 */
#include "core/manifest/manifest.h"

#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

using namespace std::string_literals;

struct PathCase {
    // A std::string rather than a pointer, because one case holds a NUL byte and would otherwise
    // be cut short there.
    std::string path;
    const char* error; // nullptr: accepted
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of PathCase.
// Quoting keeps control bytes in a path readable in the test output.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << quote(c.path);
}

// Takes one path per test, so a failing path is reported by itself and the others still run.
class ManagedPathTest : public ::testing::TestWithParam<PathCase> {};

// The path is judged in its cleaned form, with "." and ".." resolved, but the error quotes it as
// it was given. For example, Interface/AddOns/Orvane/../../../Wow.exe climbs three folders back to
// the root and becomes Wow.exe, which has not left the root and is therefore outside the allowlist
// rather than unsafe.
TEST_P(ManagedPathTest, FollowsTheAllowlist)
{
    const Error e = validateManagedPath(GetParam().path);
    if (GetParam().error)
        EXPECT_EQ(e.text(), GetParam().error);
    else
        EXPECT_TRUE(e.ok()) << e.text();
}

// Letter case and slash direction do not matter, and an addon folder is matched as a whole name
// with something below it, so neither Orvane alone nor OrvaneExtra passes. "Data/.." cleans to "."
// and is unsafe, like the empty path. The Windows name rules come after the allowlist, which is
// why "a\nb" gets the allowlist text. They look at each part of the path: lpt1.lua is refused even
// as a folder, and "Media " for its trailing space. PROGRA~1 has the short-name form, while
// a~b.lua and ~1x.lua do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManagedPathTest,
    ::testing::Values(
        PathCase{"Data/patch-T.mpq", nullptr}, PathCase{"data\\PATCH-t.MPQ", nullptr},
        PathCase{"Interface/AddOns/Orvane/Orvane.toc", nullptr},
        PathCase{"interface\\addons\\orvanemultispecs\\core\\x.lua", nullptr},
        PathCase{"Interface/AddOns/OrvaneHeroicUI/Media/a.blp", nullptr},
        PathCase{"Interface/AddOns/Orvane/../orvaneheroicui/x.lua", nullptr},
        PathCase{"Interface//AddOns/./Orvane/x.lua", nullptr},
        // U+0130 lower-cases to "i" under Unicode rules.
        PathCase{"\xc4\xb0nterface/AddOns/Orvane/x.lua", nullptr},
        PathCase{"Interface/AddOns/Orvane", "manifest path is outside the launcher allowlist: Interface/AddOns/Orvane"},
        PathCase{"Interface/AddOns/Orvane/",
                 "manifest path is outside the launcher allowlist: Interface/AddOns/Orvane/"},
        PathCase{"Interface/AddOns/Orvane/../../../Wow.exe",
                 "manifest path is outside the launcher allowlist: Interface/AddOns/Orvane/../../../Wow.exe"},
        PathCase{"Interface/AddOns/OrvaneExtra/x.lua",
                 "manifest path is outside the launcher allowlist: Interface/AddOns/OrvaneExtra/x.lua"},
        PathCase{"Data/patch-T.mpq.bak", "manifest path is outside the launcher allowlist: Data/patch-T.mpq.bak"},
        PathCase{"Data/patch-U.mpq", "manifest path is outside the launcher allowlist: Data/patch-U.mpq"},
        PathCase{"/Data/patch-T.mpq", "manifest path is outside the launcher allowlist: /Data/patch-T.mpq"},
        PathCase{"C:Data/patch-T.mpq", "manifest path is outside the launcher allowlist: C:Data/patch-T.mpq"},
        PathCase{"..", "manifest path is outside the launcher allowlist: .."},
        PathCase{"../Wow.exe", "unsafe managed path \"../Wow.exe\""},
        PathCase{"..\\..\\Windows\\x.dll", "unsafe managed path \"..\\\\..\\\\Windows\\\\x.dll\""},
        PathCase{"D:/Windows/x.dll", "unsafe managed path \"D:/Windows/x.dll\""},
        PathCase{"c:\\Data\\patch-T.mpq", "unsafe managed path \"c:\\\\Data\\\\patch-T.mpq\""},
        PathCase{"//server/share/Data/patch-T.mpq", "unsafe managed path \"//server/share/Data/patch-T.mpq\""},
        PathCase{"", "unsafe managed path \"\""}, PathCase{".", "unsafe managed path \".\""},
        PathCase{"Data/..", "unsafe managed path \"Data/..\""},
        PathCase{"a\nb", "manifest path is outside the launcher allowlist: a\nb"},
        // Inside the allowlist, names Windows would take for another file, a device or a stream.
        PathCase{"Interface/AddOns/Orvane/a~b.lua", nullptr}, PathCase{"Interface/AddOns/Orvane/~1x.lua", nullptr},
        PathCase{"Interface/AddOns/Orvane/.hidden", nullptr}, PathCase{"Interface/AddOns/Orvane/console.lua", nullptr},
        PathCase{"Interface/AddOns/Orvane/CON", "managed path \"Interface/AddOns/Orvane/CON\" names a Windows device"},
        PathCase{"Interface/AddOns/Orvane/lpt1.lua/x.lua",
                 "managed path \"Interface/AddOns/Orvane/lpt1.lua/x.lua\" names a Windows device"},
        PathCase{"Interface/AddOns/Orvane/a.lua:x",
                 "managed path \"Interface/AddOns/Orvane/a.lua:x\" holds a character Windows does not allow in file "
                 "names"},
        PathCase{"Interface/AddOns/Orvane/a\0.lua"s,
                 "managed path \"Interface/AddOns/Orvane/a\\x00.lua\" holds a character Windows does not allow in "
                 "file names"},
        PathCase{"Interface/AddOns/Orvane/...",
                 "managed path \"Interface/AddOns/Orvane/...\" has a name ending in a dot or a space"},
        PathCase{"Interface/AddOns/Orvane/Media /a.blp",
                 "managed path \"Interface/AddOns/Orvane/Media /a.blp\" has a name ending in a dot or a space"},
        PathCase{"Interface/AddOns/Orvane/PROGRA~1/x.lua",
                 "managed path \"Interface/AddOns/Orvane/PROGRA~1/x.lua\" has a name in the form of a Windows short "
                 "(8.3) name"},
        PathCase{"Interface\\AddOns\\OrvaneHeroicUI\\LONGFI~1.LUA",
                 "managed path \"Interface\\\\AddOns\\\\OrvaneHeroicUI\\\\LONGFI~1.LUA\" has a name in the form of a "
                 "Windows short (8.3) name"}));

TEST(Realmlist, AcceptsOneWordUnder256Bytes)
{
    EXPECT_TRUE(validRealmlist("logon.orvane.example"));
    // Blanks around the word are ignored, and a port may follow the host name.
    EXPECT_TRUE(validRealmlist("  logon.orvane.example:3724 \t"));
    // 255 bytes is the longest accepted; the table below has 256 as the shortest refusal for
    // length.
    EXPECT_TRUE(validRealmlist(std::string(255, 'a')));
    // Blanks inside the word are refused, including the two-byte no-break space. That literal is
    // split in two because the "b" would otherwise be read as a further digit of the \xa0 escape.
    // The last entry still has a blank inside once its ends are trimmed.
    const std::string rejected[] = {"",
                                    "   ",
                                    "logon orvane",
                                    std::string(256, 'a'),
                                    "lo\"gon",
                                    "a\rb",
                                    "a\nb",
                                    "a\tb",
                                    "a\xc2\xa0"
                                    "b",
                                    "  x y  "};
    for (const std::string& text : rejected)
        EXPECT_FALSE(validRealmlist(text)) << text;
}

struct VersionCase {
    const char* a;
    const char* b;
    // The sign of a compared with b: 1, 0 or -1.
    int expected;
};

// Versions compare part by part as numbers, so 10 comes after 9, and a missing part counts as 0.
TEST(CompareVersions, OrdersVersionTexts)
{
    // One lower-case "v" is dropped from the front. A part that is not a whole number then counts
    // as 0, so "V2.6.0" starts with 0 and sorts below 2.5.2, and "2.5.3-beta" equals 2.5.0 because
    // "3-beta" is 0. Signs are read, and a number beyond the signed 64-bit range is held at its
    // nearest end: 9223372036854775808 becomes 9223372036854775807, still one above the value it
    // is compared with.
    const VersionCase cases[] = {
        {"2.5.10", "2.5.9", 1},
        {"2.5.9", "2.5.10", -1},
        {"v2.5.2", "2.5.2", 0},
        {"2.5", "2.5.0", 0},
        {"2.6", "2.5.99", 1},
        {"V2.6.0", "2.5.2", -1},
        {"2.5.3-beta", "2.5.0", 0},
        {"vv2", "0", 0},
        {"", "0.0", 0},
        {"1..2", "1.0.2", 0},
        {"+3", "3", 0},
        {"-1", "0", -1},
        {"+", "0", 0},
        {"2.5.2", "2.5.2.1", -1},
        {"99999999999999999999", "9223372036854775807", 0},
        {"-99999999999999999999", "-9223372036854775808", 0},
        {"9223372036854775808", "9223372036854775806", 1},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the sides must flip the sign, so each row also tests the mirrored order.
        EXPECT_EQ(compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

// At namespace scope, so the lambdas below can use it without a capture. It has the 64 characters
// validation asks for.
const std::string digest(64, 'a');

// The smallest manifest that validates, with one file and neither launchers nor realms. Each case
// starts from it and changes just what it is about.
Manifest validManifest()
{
    Manifest m;
    m.Version = "2025.1";
    m.Files = {{"Data/patch-T.mpq", "https://cdn/x", digest, 10}};
    return m;
}

// When a manifest breaks several rules, the first one checked decides the text. Rows with two
// faults pin that order: path before metadata, and metadata before duplicates.
TEST(ValidateManifest, RulesInOrder)
{
    struct Case {
        const char* name;
        // Applied to a manifest that was valid before, so the expected error can come just from
        // this change.
        std::function<void(Manifest&)> change;
        const char* error; // nullptr: valid
    };
    // A local, unlike digest, which is why the lambdas that use it capture by reference.
    const RealmEnvironment ptr{"ptr", "PTR", "logon.example:3724", "PTR"};
    // File sizes run from 0 to 104857600 bytes, which is 100 MiB, both ends included; one byte
    // more is refused.
    const Case cases[] = {
        {"valid", [](Manifest&) {}, nullptr},
        {"no version", [](Manifest& m) { m.Version.clear(); }, "manifest has no version or files"},
        {"no files", [](Manifest& m) { m.Files.clear(); }, "manifest has no version or files"},
        {"empty file", [](Manifest& m) { m.Files[0].Size = 0; }, nullptr},
        {"largest file", [](Manifest& m) { m.Files[0].Size = 104857600; }, nullptr},
        {"negative size", [](Manifest& m) { m.Files[0].Size = -1; }, "invalid metadata for Data/patch-T.mpq"},
        {"too large", [](Manifest& m) { m.Files[0].Size = 104857601; }, "invalid metadata for Data/patch-T.mpq"},
        {"short digest", [](Manifest& m) { m.Files[0].SHA256.pop_back(); }, "invalid metadata for Data/patch-T.mpq"},
        {"path before metadata",
         [](Manifest& m) {
             // Both the path and the size are wrong here, and the path must be the one reported.
             m.Files[0].Path = "../x";
             m.Files[0].Size = -1;
         },
         "unsafe managed path \"../x\""},
        {"launcher ok",
         [](Manifest& m) {
             m.Launcher = LauncherRelease{"2.5.3", "https://x", digest, 1};
         },
         nullptr},
        {"launcher size 0",
         [](Manifest& m) {
             // A launcher of 0 bytes is refused, although a managed file may be empty.
             m.Launcher = LauncherRelease{"2.5.3", "https://x", digest, 0};
         },
         "invalid launcher update metadata"},
        {"launcher no url",
         [](Manifest& m) {
             m.Launcher = LauncherRelease{"2.5.3", "", digest, 5};
         },
         "invalid launcher update metadata"},
        {"linux launcher ok",
         [](Manifest& m) {
             m.LauncherLinux = LauncherRelease{"2.6.0", "https://x", digest, 5};
         },
         nullptr},
        {"linux launcher size 0",
         [](Manifest& m) {
             // The Linux launcher follows the same rule and shares the error text, so the message
             // does not tell the two apart.
             m.LauncherLinux = LauncherRelease{"2.6.0", "https://x", digest, 0};
         },
         "invalid launcher update metadata"},
        {"realms ok",
         [&](Manifest& m) {
             // The ids "live" and "Live" may stand side by side: realm ids are compared with
             // regard to case, unlike file paths.
             m.Realms = {ptr, {"live", "Live", "logon.example", "Live"}, {"Live", "Live 2", "x", "L"}};
             m.DefaultEnvironment = "live";
         },
         nullptr},
        {"duplicate realm",
         [&](Manifest& m) {
             m.Realms = {ptr, ptr};
             m.DefaultEnvironment = "ptr";
         },
         "duplicate realm environment \"ptr\""},
        {"realm blank name",
         [&](Manifest& m) {
             m.Realms = {{"ptr", "", "x", "PTR"}};
             m.DefaultEnvironment = "ptr";
         },
         "invalid realm environment metadata"},
        {"realm bad realmlist",
         [&](Manifest& m) {
             // The blank inside the realmlist makes the entry invalid, though its other fields are
             // filled in.
             m.Realms = {{"ptr", "PTR", "a b", "PTR"}};
             m.DefaultEnvironment = "ptr";
         },
         "invalid realm environment metadata"},
        {"default missing", [&](Manifest& m) { m.Realms = {ptr}; }, "default realm environment is missing"},
        {"default unknown",
         [&](Manifest& m) {
             m.Realms = {ptr};
             // The default has to equal an id exactly. "PTR" is the display name of this realm,
             // whose id is "ptr".
             m.DefaultEnvironment = "PTR";
         },
         "default realm environment is missing"},
        {"no realms any default", [](Manifest& m) { m.DefaultEnvironment = "anything"; }, nullptr},
        {"two addon files",
         [](Manifest& m) {
             m.Files.push_back({"Interface/AddOns/Orvane/a.lua", "https://x", digest, 1});
             m.Files.push_back({"Interface/AddOns/Orvane/b.lua", "https://x", digest, 1});
         },
         nullptr},
        {"one file in two cases",
         [](Manifest& m) {
             m.Files.push_back({"Interface/AddOns/Orvane/a.lua", "https://x", digest, 1});
             // Differs from the entry before it in letter case and slashes alone. The error names
             // the later spelling first and the earlier one in brackets.
             m.Files.push_back({"interface\\addons\\orvane\\A.LUA", "https://x", digest, 1});
         },
         "duplicate managed path \"interface\\\\addons\\\\orvane\\\\A.LUA\" (the same file as "
         "\"Interface/AddOns/Orvane/a.lua\")"},
        {"one file spelt twice",
         [](Manifest& m) {
             // Cleans to Data/patch-t.MPQ, which is the file validManifest already lists, so
             // duplicates are looked for after cleaning.
             m.Files.push_back({"Data/x/../patch-t.MPQ", "https://x", digest, 1});
         },
         "duplicate managed path \"Data/x/../patch-t.MPQ\" (the same file as \"Data/patch-T.mpq\")"},
        {"one file in two Armenian cases",
         [](Manifest& m) {
             // The capital and small forms of one Armenian letter, U+0531 and U+0561 in UTF-8.
             // Folding ASCII letters alone would take these for two files.
             m.Files.push_back({"Interface/AddOns/Orvane/\xD4\xB1.lua", "https://x", digest, 1});
             m.Files.push_back({"Interface/AddOns/Orvane/\xD5\xA1.lua", "https://x", digest, 1});
         },
         "duplicate managed path \"Interface/AddOns/Orvane/\xD5\xA1.lua\" (the same file as "
         "\"Interface/AddOns/Orvane/\xD4\xB1.lua\")"},
        {"metadata before duplicates",
         [](Manifest& m) {
             // Also a duplicate of the first file, but its size of -1 is found first.
             m.Files.push_back({"DATA/PATCH-T.MPQ", "https://x", digest, -1});
         },
         "invalid metadata for DATA/PATCH-T.MPQ"},
    };
    for (const Case& c : cases) {
        // Built anew in each round, so one case's change cannot leak into the next.
        Manifest m = validManifest();
        c.change(m);
        const Error e = validateManifest(m);
        if (c.error)
            EXPECT_EQ(e.text(), c.error) << c.name;
        else
            EXPECT_TRUE(e.ok()) << c.name << ": " << e.text();
    }
}

TEST(DecodeManifestPayload, ReadsEveryFieldAndIgnoresUnknownKeys)
{
    // The digests "ab", "cd" and "ef" are far too short for a valid manifest, yet they decode,
    // since lengths and limits are left to validateManifest. Unknown keys are skipped at the top
    // level and inside a file entry, whatever their values hold.
    const Result<Manifest> m = decodeManifestPayload(R"({
        "version": "7", "extra": [1, {"x": null}],
        "files": [{"path": "Data/patch-T.mpq", "url": "https://cdn/p", "sha256": "ab", "size": 12, "mode": 420}],
        "launcher": {"version": "2.6.0", "url": "https://cdn/l", "sha256": "cd", "size": 99},
        "launcher_linux": {"version": "2.6.1", "url": "https://cdn/ll", "sha256": "ef", "size": 98},
        "realms": [{"id": "ptr", "name": "PTR", "realmlist": "h:3724", "realm_name": "PTR"}],
        "default_environment": "ptr"})");
    ASSERT_TRUE(m.ok()) << m.error.text();
    EXPECT_EQ(m.value.Version, "7");
    EXPECT_EQ(m.value.Files, (std::vector<ManifestFile>{{"Data/patch-T.mpq", "https://cdn/p", "ab", 12}}));
    ASSERT_TRUE(m.value.Launcher.has_value());
    EXPECT_EQ(*m.value.Launcher, (LauncherRelease{"2.6.0", "https://cdn/l", "cd", 99}));
    ASSERT_TRUE(m.value.LauncherLinux.has_value());
    EXPECT_EQ(*m.value.LauncherLinux, (LauncherRelease{"2.6.1", "https://cdn/ll", "ef", 98}));
    EXPECT_EQ(m.value.Realms, (std::vector<RealmEnvironment>{{"ptr", "PTR", "h:3724", "PTR"}}));
    EXPECT_EQ(m.value.DefaultEnvironment, "ptr");

    // A null launcher or realm list reads as absent, and so does the files key that is missing
    // here. The result decodes, though validation would refuse it for having no files.
    const Result<Manifest> noLauncher = decodeManifestPayload(R"({"version": "1", "launcher": null, "realms": null})");
    ASSERT_TRUE(noLauncher.ok());
    EXPECT_FALSE(noLauncher.value.Launcher.has_value());
}

TEST(DecodeManifestPayload, WrongTypesFail)
{
    // Nothing is converted: a size in quotes, a size of 1.5 and a version given as a number each
    // fail the whole payload. The last text lacks its closing brace.
    const char* bad[] = {R"({"files": [{"size": "12"}]})",
                         R"({"files": [{"size": 1.5}]})",
                         R"({"files": {"path": "x"}})",
                         R"({"version": 7})",
                         R"({"launcher": "2.6"})",
                         R"({"realms": [1]})",
                         R"([])",
                         R"({"version": "1")"};
    for (const char* text : bad)
        EXPECT_FALSE(decodeManifestPayload(text).ok()) << text;
}

} // namespace
} // namespace orvane
