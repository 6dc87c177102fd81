/*
 * Pins the SHA-256, Ed25519 and Base64 code to published test vectors, then probes the edges where
 * such code tends to break: block and chunk boundaries, lengths that are off by one, flipped bits
 * and malformed text. The vectors sit in three constant tables that feed parameterised suites.
 * Some of the plain tests borrow rows of those tables by index, so reordering a table changes what
 * they check. fromHex turns the hexadecimal text of the vectors into raw bytes, both while a table
 * is being built and inside the tests. Tests that hash files first write them into a temporary
 * folder.
 */
#include "core/crypto/base64.h"
#include "core/crypto/ed25519.h"
#include "core/crypto/sha256.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

namespace orvane {
namespace {

// Decodes two digits at a time, so "af82" becomes the bytes 0xaf and 0x82. A pair with no number
// in it makes std::stoi throw. The signature table calls this during static initialisation, where
// such an exception would end the program before a test runs.
std::string fromHex(std::string_view hex)
{
    std::string out;
    // Written as i + 1 < size because size - 1 would wrap round on empty text. A single digit left
    // over at the end is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Bytes that are not all alike, so that a chunk read twice or out of order changes the digest.
std::string patternBytes(std::size_t size)
{
    std::string out(size, '\0');
    std::uint32_t x = 0x12345678;
    for (char& c : out) {
        // A linear congruential step that wraps modulo 2^32, as unsigned arithmetic does. The top
        // byte is taken because the low bits of such a generator repeat after short cycles. The
        // fixed start value yields the same bytes on each run, so a failure can be repeated.
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// The name becomes the suffix of the test's name, the message is raw bytes and the digest is
// lower-case hexadecimal.
struct HashCase {
    const char* name;
    std::string message;
    const char* digest;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of HashCase. Without it a failing test would describe its parameter by dumping the bytes of the
// struct.
void PrintTo(const HashCase& c, std::ostream* os)
{
    *os << c.name;
}

// The lengths exercise different padding paths. SHA-256 appends one marker byte and an eight-byte
// length, so the 56 bytes of Bits448 need 65 and spill into a second block, while the 112 bytes of
// Bits896 need 121 and still fit in two. Rows 1 and 3 are also used by index further down.
const HashCase hashCases[] = {
    {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"Bits448", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"Bits896",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"MillionA", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

class Sha256VectorTest : public ::testing::TestWithParam<HashCase> {};

TEST_P(Sha256VectorTest, OneShotMatchesTheStandardDigest)
{
    EXPECT_EQ(sha256Hex(GetParam().message), GetParam().digest);
}

TEST_P(Sha256VectorTest, IncrementalPiecesOfUnevenSizesGiveTheSameDigest)
{
    const std::string& message = GetParam().message;
    Sha256 hash;
    // Sizes around the 64-byte block boundary, so pieces both fill and straddle blocks.
    const std::size_t sizes[] = {1, 63, 64, 65, 127, 1000, 4096};
    std::size_t offset = 0;
    // The sizes are used in turn and the last piece is cut to what is left, so "abc" goes in as 1
    // and then 2 bytes. One round of sizes adds up to 5416, which is 40 bytes past a block
    // boundary, so later rounds of the million-byte message meet the blocks at other offsets. An
    // empty message skips the loop.
    for (std::size_t i = 0; offset < message.size(); ++i) {
        const std::size_t n = std::min(sizes[i % std::size(sizes)], message.size() - offset);
        hash.update(message.data() + offset, n);
        offset += n;
    }
    // An empty piece with a null pointer must leave the digest alone. For the empty message this
    // is the one update the hash gets.
    hash.update(nullptr, 0);
    EXPECT_EQ(hash.finishHex(), GetParam().digest);
}

TEST_P(Sha256VectorTest, FileDigestMatchesTheStandardDigest)
{
    test::TempDir dir;
    test::writeFile(dir / "message.bin", GetParam().message);
    const Result<std::string> digest = sha256FileHex(dir / "message.bin");
    // ASSERT ends the test on a failed read, so the log shows the reason instead of a puzzling
    // digest mismatch.
    ASSERT_TRUE(digest.ok()) << digest.error.text();
    EXPECT_EQ(digest.value, GetParam().digest);
}

// The lambda replaces the numeric suffix with the row's name, which gives
// Fips180/Sha256VectorTest.OneShotMatchesTheStandardDigest/Abc. GoogleTest needs these names to be
// unique and made of letters, digits and underscores, so the name of a new row has to follow that.
INSTANTIATE_TEST_SUITE_P(Fips180, Sha256VectorTest, ::testing::ValuesIn(hashCases),
                         [](const ::testing::TestParamInfo<HashCase>& param) { return std::string(param.param.name); });

TEST(Sha256, EverySplitPointOfAMessageGivesTheSameDigest)
{
    const HashCase& c = hashCases[3];
    // The bound is inclusive. Split 0 makes the first piece empty and split 112 the second, where
    // substr at exactly the end is still valid. Split 63 leaves the first block one byte short
    // until the second update, and split 64 hands it over whole.
    for (std::size_t split = 0; split <= c.message.size(); ++split) {
        Sha256 hash;
        hash.update(std::string_view(c.message).substr(0, split));
        hash.update(std::string_view(c.message).substr(split));
        EXPECT_EQ(hash.finishHex(), c.digest) << "split at " << split;
    }
}

TEST(Sha256, FinishGivesTheRawDigestOfTheHexText)
{
    Sha256 hash;
    hash.update("abc");
    const std::array<std::uint8_t, 32> digest = hash.finish();
    // The raw bytes are compared with the decoded hexadecimal digest, which ties finish to the
    // same published value as finishHex.
    EXPECT_EQ(std::string(digest.begin(), digest.end()), fromHex(hashCases[1].digest));
}

TEST(Sha256, ToHexUsesTwoLowerCaseDigitsPerByte)
{
    // 0x00 and 0x0f would show a lost leading zero, 0xab the letter case, and 0xff a byte wrongly
    // treated as negative.
    const std::uint8_t bytes[] = {0x00, 0x0f, 0x10, 0xab, 0xff};
    EXPECT_EQ(toHex(bytes, std::size(bytes)), "000f10abff");
    EXPECT_EQ(toHex(bytes, 0), "");
}

TEST(Sha256File, FilesAroundTheChunkSizeHashLikeTheirContent)
{
    constexpr std::size_t mebibyte = std::size_t{1} << 20;
    test::TempDir dir;
    // One byte under, exactly at and one byte over 1 MiB, then two full mebibytes with a
    // 12345-byte tail. An exact multiple matters because the end of the file then shows up only
    // after a full read.
    for (const std::size_t size : {std::size_t{1}, mebibyte - 1, mebibyte, mebibyte + 1, 2 * mebibyte + 12345}) {
        const std::string content = patternBytes(size);
        test::writeFile(dir / "data.bin", content);
        const Result<std::string> digest = sha256FileHex(dir / "data.bin");
        ASSERT_TRUE(digest.ok()) << digest.error.text();
        // The expected value comes from the one-shot function, which the published vectors above
        // check on their own.
        EXPECT_EQ(digest.value, sha256Hex(content)) << "size " << size;
    }
}

TEST(Sha256File, NonAsciiFileNamesAreOpened)
{
    test::TempDir dir;
    // The literal is split in two because a hexadecimal escape takes as many digits as follow it.
    // Unsplit, the "e" of "es" would be read as part of \xa9.
    const std::filesystem::path file = dir / "Donn\xc3\xa9"
                                             "es \xe6\x95\xb0\xe6\x8d\xae.mpq";
    test::writeFile(file, "abc");
    const Result<std::string> digest = sha256FileHex(file);
    ASSERT_TRUE(digest.ok()) << digest.error.text();
    EXPECT_EQ(digest.value, hashCases[1].digest);
}

TEST(Sha256File, MissingFileFailsWithTheSystemsReason)
{
    test::TempDir dir;
    const Result<std::string> digest = sha256FileHex(dir / "missing.mpq");
    EXPECT_FALSE(digest.ok());
    EXPECT_EQ(digest.value, "");
    // Comparing with std::errc goes through the portable error condition, so the check does not
    // depend on the platform's own error number.
    EXPECT_EQ(digest.error.systemCode(), std::errc::no_such_file_or_directory);
    const std::string text = digest.error.text();
    EXPECT_NE(text.find("missing.mpq"), std::string::npos) << text;
    EXPECT_NE(text.find(": no such file or directory"), std::string::npos) << text;
}

TEST(Sha256File, FolderFailsInsteadOfHashingNothing)
{
    test::TempDir dir;
    // On POSIX systems a folder can be opened for reading and the failure comes with the first
    // read. Code that took that failure for the end of the file would return the digest of empty
    // input.
    const Result<std::string> digest = sha256FileHex(dir.path());
    EXPECT_FALSE(digest.ok());
    EXPECT_TRUE(digest.error.systemCode()) << digest.error.text();
}

// Key and signature stay hexadecimal text until the fixture decodes them, while the message is
// already raw bytes. Rows 0, 1 and 2 of the table are used by index in later tests.
struct SignatureCase {
    const char* name;
    const char* publicKey;
    std::string message;
    const char* signature;
};

// Declared beside SignatureCase for the same lookup reason as the overload for HashCase.
void PrintTo(const SignatureCase& c, std::ostream* os)
{
    *os << c.name;
}

// RFC 8032, section 7.1.
const SignatureCase signatureCases[] = {
    {"Test1", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
     "655141438e7a100b"},
    {"Test2", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", fromHex("72"),
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aee"
     "b00d291612bb0c00"},
    {"Test3", "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", fromHex("af82"),
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28d"
     "c027beceea1ec40a"},
    {"Test1024", "278117fc144c72340f67d0f2316e8386ceffbf2b2428c9c51fef7c597f1d426e",
     fromHex(
         "08b8b2b733424243760fe426a4b54908632110a66c2f6591eabd3345e3e4eb98fa6e264bf09efe12ee50f8f54e9f77b1e355f6c505"
         "44e23fb1433ddf73be84d879de7c0046dc4996d9e773f4bc9efe5738829adb26c81b37c93a1b270b20329d658675fc6ea534e0810a"
         "4432826bf58c941efb65d57a338bbd2e26640f89ffbc1a858efcb8550ee3a5e1998bd177e93a7363c344fe6b199ee5d02e82d522c4"
         "feba15452f80288a821a579116ec6dad2b3b310da903401aa62100ab5d1a36553e06203b33890cc9b832f79ef80560ccb9a39ce767"
         "967ed628c6ad573cb116dbefefd75499da96bd68a8a97b928a8bbc103b6621fcde2beca1231d206be6cd9ec7aff6f6c94fcd7204ed"
         "3455c68c83f4a41da4af2b74ef5c53f1d8ac70bdcb7ed185ce81bd84359d44254d95629e9855a94a7c1958d1f8ada5d0532ed8a5aa"
         "3fb2d17ba70eb6248e594e1a2297acbbb39d502f1a8c6eb6f1ce22b3de1a1f40cc24554119a831a9aad6079cad88425de6bde1a918"
         "7ebb6092cf67bf2b13fd65f27088d78b7e883c8759d2c4f5c65adb7553878ad575f9fad878e80a0c9ba63bcbcc2732e69485bbc9c9"
         "0bfbd62481d9089beccf80cfe2df16a2cf65bd92dd597b0707e0917af48bbb75fed413d238f5555a7a569d80c3414a8d0859dc65a4"
         "6128bab27af87a71314f318c782b23ebfe808b82b0ce26401d2e22f04d83d1255dc51addd3b75a2b1ae0784504df543af8969be3ea"
         "7082ff7fc9888c144da2af58429ec96031dbcad3dad9af0dcbaaaf268cb8fcffead94f3c7ca495e056a9b47acdb751fb73e666c6c6"
         "55ade8297297d07ad1ba5e43f1bca32301651339e22904cc8c42f58c30c04aafdb038dda0847dd988dcda6f3bfd15c4b4c4525004a"
         "a06eeff8ca61783aacec57fb3d1f92b0fe2fd1a85f6724517b65e614ad6808d6f6ee34dff7310fdc82aebfd904b01e1dc54b292709"
         "4b2db68d6f903b68401adebf5a7e08d78ff4ef5d63653a65040cf9bfd4aca7984a74d37145986780fc0b16ac451649de6188a7dbdf"
         "191f64b5fc5e2ab47b57f7f7276cd419c17a3ca8e1b939ae49e488acba6b965610b5480109c8b17b80e1b7b750dfc7598d5d5011fd"
         "2dcc5600a32ef5b52a1ecc820e308aa342721aac0943bf6686b64b2579376504ccc493d97e6aed3fb0f9cd71a43dd497f01f17c0e2"
         "cb3797aa2a2f256656168e6c496afc5fb93246f6b1116398a346f1a641f3b041e989f7914f90cc2c7fff357876e506b50d334ba77c"
         "225bc307ba537152f3f1610e4eafe595f6d9d90d11faa933a15ef1369546868a7f3a45a96768d40fd9d03412c091c6315cf4fde7cb"
         "68606937380db2eaaa707b4c4185c32eddcdd306705e4dc1ffc872eeee475a64dfac86aba41c0618983f8741c5ef68d3a101e8a3b8"
         "cac60c905c15fc910840b94c00a0b9d0"),
     "0aab4c900501b3e24d7cdf4663326a3a87df5e4843b2cbdb67cbf6e460fec350aa5371b1508f9f4528ecea23c436d94b5e8fcd4f681e30a6"
     "ac00a9704a188a03"},
    {"TestShaAbc", "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     fromHex(
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643c"
         "e80e2a9ac94fa54ca49f"),
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e0303dca179c138ac17a"
     "d9bef1177331a704"},
};

// A new fixture is built for each test and row, and GoogleTest sets the parameter before
// construction, which is why the member initialisers may call GetParam. The message is a reference
// into the parameter, which outlives the test.
class Ed25519VectorTest : public ::testing::TestWithParam<SignatureCase> {
protected:
    const std::string key = fromHex(GetParam().publicKey);
    const std::string& message = GetParam().message;
    const std::string signature = fromHex(GetParam().signature);
};

TEST_P(Ed25519VectorTest, PublishedSignatureVerifies)
{
    // The lengths come first so that a vector cut short while being edited fails here by name. The
    // rejection tests would still pass with such a vector, because a wrong length is rejected too.
    ASSERT_EQ(key.size(), 32u);
    ASSERT_EQ(signature.size(), 64u);
    EXPECT_TRUE(ed25519Verify(key, message, signature));
}

TEST_P(Ed25519VectorTest, AnyFlippedBitOfTheSignatureIsRejected)
{
    // Bytes 0 to 31 are the encoded point R and bytes 32 to 63 the scalar S, so both halves are
    // covered. Trying the lowest and highest bit of a byte costs 128 verifications per row.
    for (std::size_t i = 0; i < signature.size(); ++i) {
        for (const int bit : {0, 7}) {
            std::string tampered = signature;
            tampered[i] = static_cast<char>(tampered[i] ^ (1 << bit));
            EXPECT_FALSE(ed25519Verify(key, message, tampered)) << "byte " << i << " bit " << bit;
        }
    }
}

TEST_P(Ed25519VectorTest, ChangedMessageIsRejected)
{
    // An added zero byte would go unnoticed if the message were handled as a C string instead of
    // by its length.
    const std::string longer = message + '\0';
    EXPECT_FALSE(ed25519Verify(key, longer, signature));
    // With an empty message, size() - 1 below would wrap round to a huge index.
    if (message.empty())
        return;
    // First, middle and last byte: 0, 32 and 63 for a 64-byte message. For a one-byte message the
    // three indexes coincide, which merely repeats the check.
    for (const std::size_t i : {std::size_t{0}, message.size() / 2, message.size() - 1}) {
        std::string tampered = message;
        tampered[i] = static_cast<char>(tampered[i] ^ 0x01);
        EXPECT_FALSE(ed25519Verify(key, tampered, signature)) << "byte " << i;
    }
    EXPECT_FALSE(ed25519Verify(key, message.substr(0, message.size() - 1), signature));
}

TEST_P(Ed25519VectorTest, KeyOrSignatureOfTheWrongLengthIsRejected)
{
    // Together with the lines after the loop this tries keys of 0, 31, 33 and 64 bytes and
    // signatures of 0, 31, 32, 63 and 65.
    for (const std::size_t size : {std::size_t{0}, std::size_t{31}}) {
        EXPECT_FALSE(ed25519Verify(key.substr(0, size), message, signature)) << "key of " << size;
        EXPECT_FALSE(ed25519Verify(key, message, signature.substr(0, size))) << "signature of " << size;
    }
    EXPECT_FALSE(ed25519Verify(key + '\0', message, signature));
    EXPECT_FALSE(ed25519Verify(key, message, signature.substr(0, 63)));
    EXPECT_FALSE(ed25519Verify(key, message, signature + '\0'));
    // The signature in place of the key and the other way round: both lengths wrong at once.
    EXPECT_FALSE(ed25519Verify(signature, message, key));
}

// The same signature with its scalar S raised by the group order L is valid arithmetic but not canonical. Accepting
// it would let anyone derive a second valid signature for a signed manifest, so it must fail (RFC 8032, 5.1.7).
TEST_P(Ed25519VectorTest, NonCanonicalScalarIsRejected)
{
    // The group order L with its least significant byte first, the order in which S is stored too.
    // That lets the loop below add the two from index 0 upwards.
    const std::string order = fromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    std::string malleated = signature;
    unsigned carry = 0;
    // Adds L to S byte by byte. In the Test1 row the first step is 0x5f + 0xed = 0x14c, which
    // stores 0x4c and carries 1, and the second is 0xb8 + 0xd3 + 1 = 0x18c. The casts to unsigned
    // char keep bytes from 0x80 up from counting as negative where char is signed.
    for (std::size_t i = 0; i < 32; ++i) {
        const unsigned sum =
            static_cast<unsigned char>(malleated[32 + i]) + static_cast<unsigned char>(order[i]) + carry;
        malleated[32 + i] = static_cast<char>(sum & 0xff);
        carry = sum >> 8;
    }
    // S is below L, and L is below 2^253, so the sum fits in 32 bytes. A carry left over would
    // mean that the stored value is no longer S + L.
    ASSERT_EQ(carry, 0u);
    EXPECT_FALSE(ed25519Verify(key, message, malleated));
}

INSTANTIATE_TEST_SUITE_P(Rfc8032, Ed25519VectorTest, ::testing::ValuesIn(signatureCases),
                         [](const ::testing::TestParamInfo<SignatureCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(Ed25519, SignatureUnderAnotherKeyIsRejected)
{
    // Both signatures are valid under their own keys, so swapping just the keys shows that the key
    // takes part in the check. It is done in both directions.
    const SignatureCase& a = signatureCases[1];
    const SignatureCase& b = signatureCases[2];
    EXPECT_FALSE(ed25519Verify(fromHex(b.publicKey), a.message, fromHex(a.signature)));
    EXPECT_FALSE(ed25519Verify(fromHex(a.publicKey), b.message, fromHex(b.signature)));
}

TEST(Ed25519, KeyThatIsNotACurvePointIsRejected)
{
    // y = 2 has no x on the curve: the key cannot be decoded, which must be a rejection, not a crash.
    std::string key(32, '\0');
    // The encoding is little-endian, so the first byte holds the low bits of y. The key has the
    // right length and therefore is not turned away for its size.
    key[0] = 2;
    const SignatureCase& c = signatureCases[1];
    EXPECT_FALSE(ed25519Verify(key, c.message, fromHex(c.signature)));
}

// bytes holds the expected output, or nullopt where the text has to be refused. An empty string is
// a success with no bytes, which is a different result.
struct Base64Case {
    const char* name;
    std::string text;
    std::optional<std::string> bytes;
};

void PrintTo(const Base64Case& c, std::ostream* os)
{
    *os << c.name;
}

// Worked through for the leftover bits: "Zm9=" carries 18 bits, 01100110 01101111 01, and the last
// two are dropped to leave "fo". "Zh==" carries 12, 01100110 0001, and leaves "f". The NulByte row
// gives its length explicitly, since the literal would otherwise end at the zero byte and test
// "Zm8" instead.
const Base64Case base64Cases[] = {
    // RFC 4648, section 10.
    {"Empty", "", std::string()},
    {"F", "Zg==", "f"},
    {"Fo", "Zm8=", "fo"},
    {"Foo", "Zm9v", "foo"},
    {"Foob", "Zm9vYg==", "foob"},
    {"Fooba", "Zm9vYmE=", "fooba"},
    {"Foobar", "Zm9vYmFy", "foobar"},
    // The two characters that differ between alphabets, and bytes that are not text.
    {"PlusAndSlash", "+/8=", std::string("\xfb\xff")},
    {"ZeroBytes", "AAAA", std::string(3, '\0')},
    // Leftover bits of the last group are dropped whatever their value.
    {"TrailingBitsAfterOnePad", "Zm9=", "fo"},
    {"TrailingBitsAfterTwoPads", "Zh==", "f"},
    // Missing or extra padding.
    {"NoPaddingOneByte", "Zg", std::nullopt},
    {"NoPaddingTwoBytes", "Zm8", std::nullopt},
    {"OnePadWhereTwoAreNeeded", "Zg=", std::nullopt},
    {"ThreePads", "Z===", std::nullopt},
    {"OnlyPadding", "====", std::nullopt},
    {"PaddingGroupAfterData", "Zm9v====", std::nullopt},
    {"ExtraPadding", "Zm8==", std::nullopt},
    {"SinglePad", "=", std::nullopt},
    // Padding anywhere but at the end.
    {"PadInTheMiddle", "Zg==Zm8=", std::nullopt},
    {"PadFirst", "=m9v", std::nullopt},
    {"PadSecond", "Z=9v", std::nullopt},
    {"PadThenData", "Zg=a", std::nullopt},
    // Characters outside the standard alphabet.
    {"UrlAlphabet", "Zm-_", std::nullopt},
    {"Dot", "Zm9.", std::nullopt},
    {"NulByte", std::string("Zm8\0", 4), std::nullopt},
    {"NonAscii", "Zm\xc3\xa9", std::nullopt},
    {"HighByte", "Zm9\xff", std::nullopt},
    // White space, even where the length would otherwise fit.
    {"LeadingSpace", " Zm8", std::nullopt},
    {"InnerNewline", "Zm9v\nYm8", std::nullopt},
    {"TrailingCrLf", "Zm9vYm\r\n", std::nullopt},
    {"Tab", "Zm\t8", std::nullopt},
};

class Base64DecodeTest : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64DecodeTest, DecodesStrictly)
{
    // This compares two optionals, so text that should be refused but decodes to an empty string
    // still fails the test.
    EXPECT_EQ(decodeBase64(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Base64DecodeTest, ::testing::ValuesIn(base64Cases),
                         [](const ::testing::TestParamInfo<Base64Case>& param) {
                             return std::string(param.param.name);
                         });

TEST(Base64, EncodesTheStandardVectors)
{
    EXPECT_EQ(encodeBase64(""), "");
    EXPECT_EQ(encodeBase64("f"), "Zg==");
    EXPECT_EQ(encodeBase64("fo"), "Zm8=");
    EXPECT_EQ(encodeBase64("foo"), "Zm9v");
    EXPECT_EQ(encodeBase64("foob"), "Zm9vYg==");
    EXPECT_EQ(encodeBase64("fooba"), "Zm9vYmE=");
    EXPECT_EQ(encodeBase64("foobar"), "Zm9vYmFy");
    EXPECT_EQ(encodeBase64(std::string("\xfb\xff")), "+/8=");
}

TEST(Base64, EveryByteValueSurvivesARoundTripAtEveryRemainder)
{
    std::string all;
    // The counter is an int because an unsigned char would never reach 256 and the loop would not
    // end.
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    for (std::size_t size = 0; size <= all.size(); ++size) {
        // Takes the last bytes, so even short inputs are high values: size 1 is 0xff and size 3 is
        // 0xfd 0xfe 0xff. The sizes from 0 to 256 pass through the three remainders modulo 3, and
        // with them the three forms of padding.
        const std::string bytes = all.substr(all.size() - size);
        const std::string text = encodeBase64(bytes);
        // Each group of three bytes, full or started, becomes four characters: 0 bytes give 0, 1
        // gives 4, 4 give 8 and 256 give 344.
        EXPECT_EQ(text.size(), (size + 2) / 3 * 4);
        EXPECT_EQ(decodeBase64(text), bytes) << "size " << size;
    }
}

TEST(Base64, PublicKeyTextIsFortyFourCharacters)
{
    // 32 bytes make ten full groups and one of two bytes, hence 11 * 4 = 44 characters with a
    // single pad at the end.
    const std::string key = fromHex(signatureCases[0].publicKey);
    const std::string text = encodeBase64(key);
    EXPECT_EQ(text, "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");
    EXPECT_EQ(decodeBase64(text), key);
}

} // namespace
} // namespace orvane
