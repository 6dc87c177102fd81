/*
 * Exercises the publishing side of a release from raw keys to a checked payload, and checks the
 * results against the launcher's own verification and manifest reading. The signing tests go from
 * fixed seeds to exact bytes, and the envelope tests then wrap payloads and try to open altered
 * ones. The folder tests write files into a temporary directory, scan them into entries and build
 * the JSON from those. Most envelope tests share one lazily made key pair, while each folder test
 * starts with a directory of its own.
 */
#include "publish/publish.h"

#include "base/paths.h"
#include "base/text.h"
#include "core/crypto/base64.h"
#include "core/crypto/ed25519.h"
#include "core/crypto/sha256.h"
#include "core/manifest/manifest.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::publish {
namespace {

namespace fs = std::filesystem;

// Turns two hex digits at a time into one byte, so "af82" becomes the two bytes 0xaf and 0x82.
// Empty input gives an empty string and an odd last digit is dropped. std::stoi throws when a pair
// does not start with a hex digit.
std::string fromHex(std::string_view hex)
{
    std::string out;
    // Written as i + 1 < size because size() is unsigned: size() - 1 would wrap to a huge number
    // for the empty message of the first signing case.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Encodes the bytes that the hex digits stand for, not the digits themselves. The published
// vectors are in hex, while the key functions take and return base64 text.
std::string base64FromHex(std::string_view hex)
{
    return encodeBase64(fromHex(hex));
}

// A key pair made once: key generation is not what most tests are about.
const KeyPair& keys()
{
    // The static is filled on the first call and then kept for the whole run, so tests may compare
    // and reuse the pair in any order. The check is EXPECT rather than ASSERT because a failing
    // ASSERT does a bare return, which does not compile in a lambda that returns a value.
    static const KeyPair pair = [] {
        Result<KeyPair> made = generateKeyPair();
        EXPECT_TRUE(made.ok()) << made.error.text();
        return made.value;
    }();
    return pair;
}

// Puts both texts into the JSON exactly as given, with no check that they are base64 or belong
// together. That lets tests build envelopes that makeEnvelope would not produce.
std::string envelopeWith(std::string_view payloadBase64, std::string_view signatureBase64)
{
    nlohmann::json json;
    json["payload"] = payloadBase64;
    json["signature"] = signatureBase64;
    return json.dump();
}

// One published vector. All fields but the name are hex, and an empty message is a valid case. The
// name becomes part of the test name, so it must be unique and hold only letters, digits or
// underscores.
struct SigningCase {
    const char* name;
    const char* seed;
    const char* publicKey;
    const char* message;
    const char* signature;
};

// GoogleTest finds this through the type's namespace, so it has to stay in the same namespace as
// the struct. Without it, parameters would be printed as raw bytes, including pointer values that
// change between runs.
void PrintTo(const SigningCase& c, std::ostream* os)
{
    *os << c.name;
}

// RFC 8032, section 7.1: signing is deterministic, so the signer must reproduce these bytes exactly.
const SigningCase signingCases[] = {
    {"Test1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
     "655141438e7a100b"},
    {"Test2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aee"
     "b00d291612bb0c00"},
    {"Test3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28d"
     "c027beceea1ec40a"},
};

class SigningVectorTest : public ::testing::TestWithParam<SigningCase> {};

TEST_P(SigningVectorTest, SeedGivesThePublishedKeyAndSignature)
{
    const SigningCase& c = GetParam();
    const Result<std::string> publicKey = publicKeyOf(base64FromHex(c.seed));
    ASSERT_TRUE(publicKey.ok()) << publicKey.error.text();
    EXPECT_EQ(publicKey.value, base64FromHex(c.publicKey));

    // The message goes in as raw bytes and the signature comes back as raw bytes, while the key is
    // base64. The expected signature is therefore only converted from hex, unlike the public key
    // above.
    const Result<std::string> signature = sign(fromHex(c.message), base64FromHex(c.seed));
    ASSERT_TRUE(signature.ok()) << signature.error.text();
    EXPECT_EQ(signature.value, fromHex(c.signature));
}

// The lambda gives readable suffixes such as Test1 in place of the running index that GoogleTest
// would use.
INSTANTIATE_TEST_SUITE_P(Rfc8032, SigningVectorTest, ::testing::ValuesIn(signingCases),
                         [](const ::testing::TestParamInfo<SigningCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(Keys, GeneratedPairIsTwoMatchingKeysOfThirtyTwoBytes)
{
    const KeyPair& pair = keys();
    // Base64 writes 4 characters for every 3 bytes begun: 32 bytes make 11 groups, hence 44
    // characters including one padding sign.
    EXPECT_EQ(pair.publicKey.size(), 44u);
    EXPECT_EQ(pair.privateKey.size(), 44u);
    // A failed decode falls back to an empty string and so shows up as size 0, where dereferencing
    // an empty optional would be undefined.
    EXPECT_EQ(decodeBase64(pair.publicKey).value_or("").size(), 32u);
    EXPECT_EQ(decodeBase64(pair.privateKey).value_or("").size(), 32u);
    const Result<std::string> derived = publicKeyOf(pair.privateKey);
    ASSERT_TRUE(derived.ok()) << derived.error.text();
    EXPECT_EQ(derived.value, pair.publicKey);

    // A second pair must differ in both halves, which would fail if the generator returned a
    // constant or started from a fixed seed.
    const Result<KeyPair> other = generateKeyPair();
    ASSERT_TRUE(other.ok()) << other.error.text();
    EXPECT_NE(other.value.privateKey, pair.privateKey);
    EXPECT_NE(other.value.publicKey, pair.publicKey);
}

TEST(Keys, PrivateKeysThatAreNotThirtyTwoBytesOfBase64AreRefusedWithoutEchoingThem)
{
    const std::string seed = fromHex(signingCases[0].seed);
    // Seeds of 31, 32 and 33 bytes all encode to 44 characters, so the length of the text cannot
    // tell them apart; the decoded length has to be checked. A trailing newline must be refused
    // too, not trimmed, so a caller that reads a key from a text file has to strip it first.
    const std::string broken[] = {
        "",
        encodeBase64(seed.substr(0, 31)),
        encodeBase64(seed + '\x01'),
        encodeBase64(seed + fromHex(signingCases[0].publicKey)), // the 64-byte form other tools write
        encodeBase64(seed) + "\n",
        "nUV4Ve__WmC6hErkkuwsxERJxWl7MmkZcDusAxyuf2A=", // URL-safe alphabet
        "not a key at all",
    };
    for (const std::string& key : broken) {
        const Result<std::string> signature = sign("payload", key);
        EXPECT_FALSE(signature.ok()) << quote(key);
        // A refused key must leave the value empty, so that no partial signature can be picked up
        // by a caller.
        EXPECT_EQ(signature.value, "");
        // Searching for an empty string succeeds at position 0, so the empty key would fail this
        // check whatever the message said.
        if (!key.empty()) {
            EXPECT_EQ(signature.error.text().find(key), std::string::npos) << signature.error.text();
        }
        EXPECT_FALSE(publicKeyOf(key).ok()) << key;
        EXPECT_FALSE(makeEnvelope("payload", key).ok()) << key;
    }
}

TEST(Envelope, CarriesThePayloadAndASignatureTheLauncherAccepts)
{
    // The spaces after the colons matter: a payload that was parsed and written out again in
    // compact form would lose them and no longer equal the original.
    const std::string payload = R"({"version": "t1", "files": []})";
    const Result<std::string> envelope = makeEnvelope(payload, keys().privateKey);
    ASSERT_TRUE(envelope.ok()) << envelope.error.text();

    const nlohmann::json json = nlohmann::json::parse(envelope.value);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json.size(), 2u);
    const std::optional<std::string> carried = decodeBase64(json.at("payload").get<std::string>());
    const std::optional<std::string> signature = decodeBase64(json.at("signature").get<std::string>());
    // Both optionals must hold a value before they are dereferenced below; ASSERT leaves the test
    // here if either decode failed.
    ASSERT_TRUE(carried && signature);
    EXPECT_EQ(*carried, payload);
    EXPECT_EQ(signature->size(), 64u);
    // Verifies with the core function directly, on decoded bytes, so this result does not depend
    // on openEnvelope agreeing with makeEnvelope.
    EXPECT_TRUE(ed25519Verify(*decodeBase64(keys().publicKey), *carried, *signature));
}

TEST(Envelope, OpensToTheExactPayloadBytes)
{
    // The payload is treated as opaque bytes, so empty text and text that is not JSON must survive
    // as well. The fourth one needs its explicit length of 4, because a string built from the
    // literal alone would end at the leading zero byte.
    const std::string payloads[] = {"", "{}", "not JSON at all", std::string("\0\xff\r\n", 4), std::string(5000, 'x')};
    for (const std::string& payload : payloads) {
        const Result<std::string> envelope = makeEnvelope(payload, keys().privateKey);
        ASSERT_TRUE(envelope.ok()) << envelope.error.text();
        const Result<std::string> opened = openEnvelope(envelope.value, keys().publicKey);
        ASSERT_TRUE(opened.ok()) << opened.error.text();
        EXPECT_EQ(opened.value, payload);
    }
}

TEST(Envelope, AnyChangedPayloadByteIsRejected)
{
    const std::string payload = R"({"version": "t1", "files": []})";
    const std::string signature = sign(payload, keys().privateKey).value;
    ASSERT_EQ(signature.size(), 64u);
    // The untouched envelope has to open first. Otherwise the refusals below could come from a
    // badly built envelope and would prove nothing about the changed byte.
    ASSERT_TRUE(openEnvelope(envelopeWith(encodeBase64(payload), encodeBase64(signature)), keys().publicKey).ok());
    for (std::size_t i = 0; i < payload.size(); ++i) {
        std::string tampered = payload;
        // Flipping one bit guarantees a different byte at every position: 'v' (0x76) becomes 'V'
        // (0x56), and a space (0x20) becomes a zero byte. The payload is encoded again afterwards,
        // so the base64 stays well formed and only the signature can give the change away.
        tampered[i] = static_cast<char>(tampered[i] ^ 0x20);
        const Result<std::string> opened =
            openEnvelope(envelopeWith(encodeBase64(tampered), encodeBase64(signature)), keys().publicKey);
        EXPECT_FALSE(opened.ok()) << "byte " << i;
        // Rejected content must not be handed out along with the error.
        EXPECT_EQ(opened.value, "");
    }
    // Covers growth as well as change: the signed bytes are all still there, with one space after
    // them.
    EXPECT_FALSE(
        openEnvelope(envelopeWith(encodeBase64(payload + " "), encodeBase64(signature)), keys().publicKey).ok());
}

TEST(Envelope, AnotherKeyIsRejected)
{
    const Result<std::string> envelope = makeEnvelope("{}", keys().privateKey);
    ASSERT_TRUE(envelope.ok());
    const Result<KeyPair> other = generateKeyPair();
    ASSERT_TRUE(other.ok());
    const Result<std::string> opened = openEnvelope(envelope.value, other.value.publicKey);
    EXPECT_FALSE(opened.ok());
    // The wording is checked so that the refusal is known to come from the signature, not from a
    // key or envelope that could not be read.
    EXPECT_NE(opened.error.text().find("does not verify"), std::string::npos) << opened.error.text();
    // The private key where the public one belongs is a different key too.
    EXPECT_FALSE(openEnvelope(envelope.value, keys().privateKey).ok());
}

TEST(Envelope, MalformedEnvelopesAndKeysAreRejected)
{
    const std::string payload = "{}";
    const std::string goodPayload = encodeBase64(payload);
    const std::string goodSignature = encodeBase64(sign(payload, keys().privateKey).value);
    // Shows that the good parts open together, so each refusal below is due to the one thing
    // altered in it.
    ASSERT_TRUE(openEnvelope(envelopeWith(goodPayload, goodSignature), keys().publicKey).ok());

    // Covers wrong JSON shapes, missing or mistyped members, and base64 that is broken or decodes
    // to the wrong bytes. A 64-byte signature is 88 characters ending in two padding signs.
    // Cutting 4 characters leaves valid base64 for 63 bytes, while adding "AAAA" puts the padding
    // in the middle. The empty payload in the last entry could be signed in its own right, but
    // this signature was made for "{}".
    const std::string envelopes[] = {
        "",
        "not json",
        "[]",
        "\"" + goodPayload + "\"",
        R"({"signature": ")" + goodSignature + "\"}",
        R"({"payload": ")" + goodPayload + "\"}",
        R"({"payload": 5, "signature": ")" + goodSignature + "\"}",
        R"({"payload": ")" + goodPayload + R"(", "signature": null})",
        envelopeWith(goodPayload + "\n", goodSignature),
        envelopeWith(goodPayload, goodSignature.substr(0, goodSignature.size() - 4)),
        envelopeWith(goodPayload, goodSignature + "AAAA"),
        envelopeWith(goodPayload, encodeBase64(std::string(64, '\0'))),
        envelopeWith("", goodSignature),
    };
    for (const std::string& envelope : envelopes)
        EXPECT_FALSE(openEnvelope(envelope, keys().publicKey).ok()) << envelope;

    const std::string publicKey = *decodeBase64(keys().publicKey);
    // In order: no key, one byte short, one byte long, the padding sign cut off, and a first
    // character outside the base64 alphabet. The second and third are still 44 characters long,
    // like a proper key.
    for (const std::string& key : {std::string(), encodeBase64(publicKey.substr(0, 31)), encodeBase64(publicKey + 'x'),
                                   keys().publicKey.substr(0, 43), std::string("!") + keys().publicKey.substr(1)})
        EXPECT_FALSE(openEnvelope(envelopeWith(goodPayload, goodSignature), key).ok()) << key;
}

// The base goes into the result unescaped, apart from a trailing slash that must not be doubled.
// The path is relative, uses forward slashes and is given in UTF-8.
struct UrlCase {
    const char* name;
    const char* base;
    const char* path;
    const char* url;
};

void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileUrlTest : public ::testing::TestWithParam<UrlCase> {};

// Slashes in the path stay as separators and everything else outside the unreserved characters is
// percent-encoded. This keeps '#' and '?' in a file name from starting a fragment or a query.
TEST_P(FileUrlTest, EscapesEachSegment)
{
    EXPECT_EQ(fileUrl(GetParam().base, GetParam().path), GetParam().url);
}

// Escaping works on UTF-8 bytes, so one accented letter of two bytes becomes two groups, as in
// %C3%A9. The literal for that case is split in two because a hex escape takes in every hex digit
// that follows: the 'e' after \xa9 would otherwise become part of the escape.
INSTANTIATE_TEST_SUITE_P(Cases, FileUrlTest,
                         ::testing::Values(UrlCase{"Plain", "https://cdn.example/wow", "Data/patch-T.mpq",
                                                   "https://cdn.example/wow/Data/patch-T.mpq"},
                                           UrlCase{"TrailingSlashOfTheBase", "https://cdn.example/wow/", "Wow.exe",
                                                   "https://cdn.example/wow/Wow.exe"},
                                           UrlCase{"Spaces", "https://cdn.example", "Interface/My Addon/read me.txt",
                                                   "https://cdn.example/Interface/My%20Addon/read%20me.txt"},
                                           UrlCase{"NonAscii", "https://cdn.example",
                                                   "Donn\xc3\xa9"
                                                   "es/\xe6\x95\xb0.mpq",
                                                   "https://cdn.example/Donn%C3%A9es/%E6%95%B0.mpq"},
                                           UrlCase{"Reserved", "https://cdn.example", "a#b?c%d+e&f;g=h:i@j,k",
                                                   "https://cdn.example/a%23b%3Fc%25d%2Be%26f%3Bg%3Dh%3Ai%40j%2Ck"},
                                           UrlCase{"Unreserved", "https://cdn.example", "A-z_0.9~",
                                                   "https://cdn.example/A-z_0.9~"}),
                         [](const ::testing::TestParamInfo<UrlCase>& param) { return std::string(param.param.name); });

// GoogleTest builds a new fixture object for each test, so files do not carry over from one to the
// next. The release folder does not exist until a test creates it or adds a file, and files that
// must not be listed go beside it, directly in the temporary directory.
class FolderTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path root() const { return dir / "release"; }
    // Creates the folders on the way as needed. The name goes through pathFromUtf8 because a path
    // made from a plain narrow string would be read in the system code page on Windows.
    void add(std::string_view relative, std::string_view content) const
    {
        test::writeFile(root() / pathFromUtf8(relative), content);
    }
};

TEST_F(FolderTest, ListsEveryFileSortedByItsSlashSeparatedPath)
{
    // Names chosen so that the sorted order differs from a walk that visits a folder's files before its
    // subfolders: "-" and "." sort before "/", and upper case before lower case (with names that differ in more
    // than case, which a Windows folder would take for one).
    for (const char* name : {"b.txt", "a/z.txt", "a.txt", "a-b/c.txt", "C.txt", "Data/enUS/patch-enUS-T.mpq",
                             "Data/patch-T.mpq", "Data.mpq", "a/b/c/deep.txt"})
        add(name, name);
    // Folders without files must not show up in the list, as entries exist for files only.
    fs::create_directories(root() / "empty" / "folder");

    const Result<std::vector<FileEntry>> files = scanFolder(root(), "https://cdn.example/wow");
    ASSERT_TRUE(files.ok()) << files.error.text();
    std::vector<std::string> paths;
    for (const FileEntry& file : files.value)
        paths.push_back(file.path);
    // The order is that of the whole path compared byte by byte: '-' is 0x2d, '.' is 0x2e and '/'
    // is 0x2f. So "a-b/c.txt" comes before "a.txt", which comes before everything inside "a".
    EXPECT_EQ(paths, (std::vector<std::string>{"C.txt", "Data.mpq", "Data/enUS/patch-enUS-T.mpq", "Data/patch-T.mpq",
                                               "a-b/c.txt", "a.txt", "a/b/c/deep.txt", "a/z.txt", "b.txt"}));
}

TEST_F(FolderTest, EntriesCarrySizeDigestAndEscapedAddress)
{
    // 3 MiB and 17 bytes, 3145745 in all, is no multiple of a power-of-two buffer, so a digest or
    // size that missed the last partial read would differ.
    const std::string big(3 * 1024 * 1024 + 17, 'x');
    add("Data/patch-T.mpq", big);
    add("Interface/AddOns/My Addon/\xc3\xa9t\xc3\xa9.lua", "abc");
    add("empty.txt", "");

    const Result<std::vector<FileEntry>> files = scanFolder(root(), "https://cdn.example/wow/");
    ASSERT_TRUE(files.ok()) << files.error.text();
    // The digests of "abc" and of the empty file are written out, which ties the result to known
    // SHA-256 values and not only to sha256Hex. The path keeps its UTF-8 text while the address
    // carries the escaped form, and an empty file is listed with size 0.
    const std::vector<FileEntry> expected = {
        {"Data/patch-T.mpq", "https://cdn.example/wow/Data/patch-T.mpq", sha256Hex(big),
         static_cast<std::int64_t>(big.size())},
        {"Interface/AddOns/My Addon/\xc3\xa9t\xc3\xa9.lua",
         "https://cdn.example/wow/Interface/AddOns/My%20Addon/%C3%A9t%C3%A9.lua",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", 3},
        {"empty.txt", "https://cdn.example/wow/empty.txt",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0},
    };
    EXPECT_EQ(files.value, expected);
}

TEST_F(FolderTest, FolderThatIsMissingEmptyOrAFileFails)
{
    // Must run before anything is created, since it relies on the release folder not being there
    // yet. The steps below build on each other in the same way: first folders only, then a file.
    const Result<std::vector<FileEntry>> missing = scanFolder(root(), "https://cdn.example");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error.systemCode(), std::errc::no_such_file_or_directory) << missing.error.text();

    fs::create_directories(root() / "only" / "folders");
    const Result<std::vector<FileEntry>> empty = scanFolder(root(), "https://cdn.example");
    EXPECT_FALSE(empty.ok());
    EXPECT_NE(empty.error.text().find("holds no files"), std::string::npos) << empty.error.text();

    add("file.txt", "x");
    const Result<std::vector<FileEntry>> file = scanFolder(root() / "file.txt", "https://cdn.example");
    EXPECT_FALSE(file.ok());
    EXPECT_NE(file.error.text().find("is not a folder"), std::string::npos) << file.error.text();
}

// An empty optional means that the text must be refused. That is different from RealmSettings{},
// which is the accepted result for an empty list or object.
struct RealmsCase {
    const char* name;
    const char* json;
    std::optional<RealmSettings> expected;
};

void PrintTo(const RealmsCase& c, std::ostream* os)
{
    *os << c.name;
}

const Realm ptr{"ptr", "PTR", "logon.example.net:3724", "PTR"};
const Realm live{"live", "Orvane", "logon.example.net", "Orvane x1"};

// Compares the default environment along with the realms. Argument-dependent lookup from inside
// GoogleTest's templates does not see an operator in this unnamed namespace, which is why the test
// below uses EXPECT_TRUE with == and not EXPECT_EQ.
bool operator==(const RealmSettings& a, const RealmSettings& b)
{
    return a.realms == b.realms && a.defaultEnvironment == b.defaultEnvironment;
}

class ParseRealmsTest : public ::testing::TestWithParam<RealmsCase> {};

TEST_P(ParseRealmsTest, ReadsListsAndObjectsAndRefusesBrokenRealms)
{
    const Result<RealmSettings> parsed = parseRealms(GetParam().json);
    // Returns early for refused input, as there is no expected value to dereference further down.
    if (!GetParam().expected) {
        EXPECT_FALSE(parsed.ok());
        EXPECT_FALSE(parsed.error.text().empty());
        return;
    }
    ASSERT_TRUE(parsed.ok()) << parsed.error.text();
    EXPECT_TRUE(parsed.value == *GetParam().expected);
}

// Unknown keys are treated differently by level: "extra" inside a realm is ignored, while the
// misspelt "realm" at the top is refused, since the realms would otherwise silently go missing. A
// default environment may name an id that is not in the list. Two realms with the same id are
// refused even if all their other fields differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRealmsTest,
    ::testing::Values(
        RealmsCase{"List",
                   R"([{"id": "ptr", "name": "PTR", "realmlist": "logon.example.net:3724", "realm_name": "PTR"},
                       {"id": "live", "name": "Orvane", "realmlist": "logon.example.net", "realm_name": "Orvane x1",
                        "extra": true}])",
                   RealmSettings{{ptr, live}, ""}},
        RealmsCase{"EmptyList", "[]", RealmSettings{}},
        RealmsCase{"ObjectWithDefault",
                   R"({"realms": [{"id": "ptr", "name": "PTR", "realmlist": "logon.example.net:3724",
                                   "realm_name": "PTR"}], "default_environment": "ptr"})",
                   RealmSettings{{ptr}, "ptr"}},
        RealmsCase{"ObjectWithOnlyTheDefault", R"({"default_environment": "live"})", RealmSettings{{}, "live"}},
        RealmsCase{"EmptyObject", "{}", RealmSettings{}}, RealmsCase{"MisspeltKey", R"({"realm": []})", std::nullopt},
        RealmsCase{"NotJson", "[{", std::nullopt}, RealmsCase{"Number", "5", std::nullopt},
        RealmsCase{"RealmsNotAList", R"({"realms": {}})", std::nullopt},
        RealmsCase{"DefaultNotText", R"({"default_environment": 1})", std::nullopt},
        RealmsCase{"RealmNotAnObject", R"(["ptr"])", std::nullopt},
        RealmsCase{"MissingRealmName", R"([{"id": "ptr", "name": "PTR", "realmlist": "h:1"}])", std::nullopt},
        RealmsCase{"EmptyId", R"([{"id": "", "name": "PTR", "realmlist": "h:1", "realm_name": "PTR"}])", std::nullopt},
        RealmsCase{"EmptyRealmlist", R"([{"id": "ptr", "name": "PTR", "realmlist": "", "realm_name": "PTR"}])",
                   std::nullopt},
        RealmsCase{"IdNotText", R"([{"id": 1, "name": "PTR", "realmlist": "h:1", "realm_name": "PTR"}])", std::nullopt},
        RealmsCase{"DuplicateId",
                   R"([{"id": "ptr", "name": "A", "realmlist": "h:1", "realm_name": "A"},
                       {"id": "ptr", "name": "B", "realmlist": "h:2", "realm_name": "B"}])",
                   std::nullopt}),
    [](const ::testing::TestParamInfo<RealmsCase>& param) { return std::string(param.param.name); });

TEST_F(FolderTest, BuiltPayloadHasEveryPartTheLauncherReads)
{
    add("Data/patch-T.mpq", "abc");
    // Both launcher files lie beside the release folder, so the scan does not list them among the
    // files.
    test::writeFile(dir / "Orvane.exe", "launcher");
    test::writeFile(dir / "orvane-launcher", "Linux launcher");
    const Result<LauncherRelease> launcher =
        describeLauncher(dir / "Orvane.exe", "2.5.3", "https://cdn.example/Orvane.exe");
    ASSERT_TRUE(launcher.ok()) << launcher.error.text();
    EXPECT_EQ(launcher.value, (LauncherRelease{"2.5.3", "https://cdn.example/Orvane.exe", sha256Hex("launcher"), 8}));
    const Result<LauncherRelease> linuxLauncher =
        describeLauncher(dir / "orvane-launcher", "2.5.4", "https://cdn.example/orvane-launcher");
    ASSERT_TRUE(linuxLauncher.ok()) << linuxLauncher.error.text();

    // The two launchers have different versions, contents and sizes (8 and 14 bytes), so
    // exchanging them anywhere on the way to the manifest would be noticed.
    BuildOptions options{root(), "https://cdn.example/wow", "content-7", launcher.value, linuxLauncher.value, {}};
    options.realms = {{ptr, live}, "ptr"};
    const Result<Payload> payload = buildPayload(options);
    ASSERT_TRUE(payload.ok()) << payload.error.text();
    const std::string text = payloadJson(payload.value);
    EXPECT_TRUE(checkPayload(text).ok()) << checkPayload(text).text();

    nlohmann::json expected = nlohmann::json::parse(R"({
        "version": "content-7",
        "files": [{"path": "Data/patch-T.mpq", "url": "https://cdn.example/wow/Data/patch-T.mpq",
                   "sha256": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "size": 3}],
        "launcher": {"version": "2.5.3", "url": "https://cdn.example/Orvane.exe",
                     "sha256": "", "size": 8},
        "launcher_linux": {"version": "2.5.4", "url": "https://cdn.example/orvane-launcher",
                           "sha256": "", "size": 14},
        "realms": [{"id": "ptr", "name": "PTR", "realmlist": "logon.example.net:3724", "realm_name": "PTR"},
                   {"id": "live", "name": "Orvane", "realmlist": "logon.example.net", "realm_name": "Orvane x1"}],
        "default_environment": "ptr"
    })");
    // The digests are filled in here because the raw JSON literal above cannot call a function.
    expected["launcher"]["sha256"] = sha256Hex("launcher");
    expected["launcher_linux"]["sha256"] = sha256Hex("Linux launcher");
    // Parsed objects compare equal whatever the order of their keys, so this says nothing about
    // the order in the text. That is why the last check searches the raw text.
    EXPECT_EQ(nlohmann::json::parse(text), expected);
    // The launcher reads each platform's release from its own key.
    const Error accepted = checkLauncherAccepts(text);
    EXPECT_TRUE(accepted.ok()) << accepted.text();
    const Result<Manifest> manifest = acceptManifestPayload(text);
    ASSERT_TRUE(manifest.ok()) << manifest.error.text();
    // Both releases are optional in the manifest, so their presence is asserted before they are
    // dereferenced.
    ASSERT_TRUE(manifest.value.Launcher && manifest.value.LauncherLinux);
    EXPECT_EQ(manifest.value.Launcher->Version, "2.5.3");
    EXPECT_EQ(manifest.value.LauncherLinux->Version, "2.5.4");
    EXPECT_EQ(manifest.value.LauncherLinux->SHA256, sha256Hex("Linux launcher"));
    // Written in the order a person reads it.
    EXPECT_LT(text.find("\"version\""), text.find("\"files\""));
}

TEST(PayloadJson, OptionalPartsAreLeftOutWhenUnset)
{
    const Payload payload{"v1", {{"a.txt", "https://cdn.example/a.txt", std::string(64, 'a'), 1}}, {}, {}, {}, ""};
    const nlohmann::json json = nlohmann::json::parse(payloadJson(payload));
    // Comparing the whole object shows that unset parts are absent altogether, not written as
    // null, an empty list or an empty string.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"version": "v1", "files": [{"path": "a.txt",
        "url": "https://cdn.example/a.txt", "sha256": ")" +
                                          std::string(64, 'a') + R"(", "size": 1}]})"));
    EXPECT_TRUE(checkPayload(payloadJson(payload)).ok());
}

TEST(PayloadJson, TextThatIsNotUtf8DoesNotThrow)
{
    // The byte 0xff cannot occur in UTF-8, and nlohmann's dump throws on such text by default.
    // Writing must still give parseable JSON here; refusing such a version is left to
    // buildPayload, which is tested further down.
    const Payload payload{"v\xff", {}, {}, {}, {}, ""};
    EXPECT_NO_THROW({
        const std::string text = payloadJson(payload);
        EXPECT_FALSE(nlohmann::json::parse(text).is_discarded());
    });
}

TEST(CheckPayload, RefusesWhatIsNotAPayload)
{
    const std::string digest(64, 'a');
    // Inserts the text as it stands, so the list element can be any JSON, even a bare number.
    const auto withFile = [&digest](const std::string& file) {
        return R"({"version": "v1", "files": [)" + file + "]}";
    };
    const std::string good = R"({"path": "a", "url": "https://x/a", "sha256": ")" + digest + R"(", "size": 0})";
    ASSERT_TRUE(checkPayload(withFile(good)).ok());
    // An empty file list passes this check, although scanning a folder without files is an error.
    ASSERT_TRUE(checkPayload(R"({"version": "v1", "files": []})").ok());

    // The file entries differ from the good one in one point each. Digests must be 64 lower-case
    // hex digits, so upper case and 63 digits both fail. The last size is 2^63, one more than a
    // signed 64-bit integer can hold, and must be refused, not wrapped to a negative number.
    const std::string broken[] = {
        "",
        "[]",
        R"({"files": []})",
        R"({"version": "", "files": []})",
        R"({"version": "v1"})",
        R"({"version": "v1", "files": {}})",
        // An envelope signed again by mistake.
        R"({"payload": "e30=", "signature": "AAAA"})",
        withFile("1"),
        withFile(R"({"url": "https://x/a", "sha256": ")" + digest + R"(", "size": 0})"),
        withFile(R"({"path": "a", "sha256": ")" + digest + R"(", "size": 0})"),
        withFile(R"({"path": "a", "url": "https://x/a", "sha256": ")" + std::string(64, 'A') + R"(", "size": 0})"),
        withFile(R"({"path": "a", "url": "https://x/a", "sha256": ")" + digest.substr(1) + R"(", "size": 0})"),
        withFile(R"({"path": "a", "url": "https://x/a", "sha256": ")" + digest + R"("})"),
        withFile(R"({"path": "a", "url": "https://x/a", "sha256": ")" + digest + R"(", "size": -1})"),
        withFile(R"({"path": "a", "url": "https://x/a", "sha256": ")" + digest + R"(", "size": 1.5})"),
        withFile(R"({"path": "a", "url": "https://x/a", "sha256": ")" + digest + R"(", "size": "1"})"),
        withFile(R"({"path": "a", "url": "https://x/a", "sha256": ")" + digest + R"(", "size": 9223372036854775808})"),
    };
    for (const std::string& text : broken)
        EXPECT_FALSE(checkPayload(text).ok()) << text;
}

TEST_F(FolderTest, BuildRefusesOptionsTheLauncherCannotUse)
{
    add("a.txt", "a");
    const BuildOptions good{root(), "https://cdn.example", "v1", std::nullopt, std::nullopt, {}};
    ASSERT_TRUE(buildPayload(good).ok());

    // Each copy is spoiled in one place only, so every refusal has a single cause. The count must
    // match the assignments below: a copy left unspoiled would build and fail the loop, and an
    // index past the end is undefined.
    std::vector<BuildOptions> broken(11, good);
    broken[0].version = "";
    broken[1].baseUrl = "cdn.example/wow";
    broken[2].baseUrl = "ftp://cdn.example";
    broken[3].baseUrl = "https://";
    broken[4].launcher = LauncherRelease{"", "https://cdn.example/Orvane.exe", std::string(64, 'a'), 1};
    broken[5].launcher = LauncherRelease{"2.5.3", "", std::string(64, 'a'), 1};
    broken[6].version = "v\xff";
    broken[7].folder = dir / "missing";
    broken[8].launcherLinux = LauncherRelease{"", "https://cdn.example/orvane-launcher", std::string(64, 'a'), 1};
    broken[9].launcherLinux = LauncherRelease{"2.5.3", "", std::string(64, 'a'), 1};
    broken[10].launcherLinux = LauncherRelease{"2.5.3", "https://cdn.example/\xff", std::string(64, 'a'), 1};
    for (std::size_t i = 0; i < broken.size(); ++i)
        EXPECT_FALSE(buildPayload(broken[i]).ok()) << "case " << i;

    // Plain http is accepted, the scheme may be in upper case and a port is allowed, so a release
    // can be tried against a local server.
    BuildOptions plainHttp = good;
    plainHttp.baseUrl = "HTTP://127.0.0.1:8080/files";
    EXPECT_TRUE(buildPayload(plainHttp).ok());
}

TEST_F(FolderTest, MissingLauncherFileFails)
{
    // Nothing has written this file in the test's own directory, so the error must carry the
    // system's code for a missing file.
    const Result<LauncherRelease> release = describeLauncher(dir / "Orvane.exe", "2.5.3", "https://x/Orvane.exe");
    EXPECT_FALSE(release.ok());
    EXPECT_EQ(release.error.systemCode(), std::errc::no_such_file_or_directory);
}

TEST_F(FolderTest, FileBytesGoInAndOutUnchangedOrFailWithTheReason)
{
    // A zero byte, a CR LF pair and a byte that is not UTF-8 would be cut or altered by code that
    // handles the content as text. The length is 204804 bytes, 4 plus 200 KiB.
    const std::string content = std::string("\0\r\n\xff", 4) + std::string(200 * 1024, 'z');
    ASSERT_TRUE(writeFileBytes(dir / "bytes.bin", "an older, longer content that must go entirely").ok());
    ASSERT_TRUE(writeFileBytes(dir / "bytes.bin", content).ok());
    // Read back with the test helper first, so a matching mistake in writeFileBytes and
    // readFileBytes cannot cancel out. A write that appended would leave the first text in front
    // and fail here.
    EXPECT_EQ(test::readFile(dir / "bytes.bin"), content);
    const Result<std::string> read = readFileBytes(dir / "bytes.bin");
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value, content);

    const Result<std::string> missing = readFileBytes(dir / "missing.bin");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error.systemCode(), std::errc::no_such_file_or_directory);
    EXPECT_NE(missing.error.text().find("missing.bin: no such file or directory"), std::string::npos)
        << missing.error.text();
    // A folder is not readable as a file and must give an error, not empty content.
    EXPECT_FALSE(readFileBytes(dir.path()).ok());

    // Missing parent folders are not created by writeFileBytes, unlike by the test helper; the
    // caller has to make them first.
    const Error unwritable = writeFileBytes(dir / "no" / "such" / "folder.bin", "x");
    EXPECT_EQ(unwritable.systemCode(), std::errc::no_such_file_or_directory) << unwritable.text();
}

} // namespace
} // namespace orvane::publish
