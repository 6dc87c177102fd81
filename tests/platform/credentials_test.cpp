/*
 * Checks storing, reading and deleting account credentials through the public functions alone,
 * whatever store the platform puts behind them. Tests that store something take a fresh identifier
 * from the CredentialsTest fixture, which deletes it afterwards even when an assertion ends the
 * test early. They share the user's one store and are kept apart only by those identifiers. Two
 * parameterised suites cover texts that must survive unchanged and texts that must be refused.
 */
#include "platform/credentials.h"

#include "platform/credentials_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::platform {
namespace {

using test::CredentialsTest;

TEST(CredentialTarget, NamesTheProfileUnchanged)
{
    // The target is a fixed prefix followed by the identifier as given. Stored credentials are
    // found by it, so a changed prefix would leave those saved earlier out of reach.
    EXPECT_EQ(credentialTarget("m1k2x9"), "OrvaneLauncher/Account/m1k2x9");
    EXPECT_EQ(credentialTarget(""), "OrvaneLauncher/Account/");
}

// The texts are std::string so that a case can hold a NUL or any other byte together with its true
// length.
struct RoundTripCase {
    // Becomes the end of the test's name, so it has to be unique within the suite and made of
    // letters, digits or underscores.
    const char* name;
    std::string accountName;
    std::string password;
};

// GoogleTest finds this by its parameter type and uses it to describe a case. Without it, the raw
// bytes of the struct would be printed.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

// CredentialsTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CredentialRoundTrip : public CredentialsTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(CredentialRoundTrip, ReadsBackByteForByte)
{
    const RoundTripCase& c = GetParam();
    const std::string id = newId();
    ASSERT_EQ(StoreAccountCredential(id, c.accountName, c.password).text(), "");
    const auto read = ReadAccountCredential(id);
    ASSERT_EQ(read.error.text(), "");
    // std::string compares length and bytes, so a text cut at a NUL or converted on the way fails.
    EXPECT_EQ(read.value.AccountName, c.accountName);
    EXPECT_EQ(read.value.Password, c.password);
}

using namespace std::string_literals;

// The s suffix keeps a NUL inside a literal: "before\0after"s has 12 characters, while the plain
// literal would give a string of 6. The function at the end turns each case's name into the last
// part of its test name.
INSTANTIATE_TEST_SUITE_P(
    Texts, CredentialRoundTrip,
    ::testing::Values(RoundTripCase{"Ascii", "hunter", "correct horse battery staple"},
                      RoundTripCase{"EmptyPassword", "hunter", ""}, RoundTripCase{"EmptyAccountName", "", "secret"},
                      RoundTripCase{"NonAsciiPassword", "hunter", "p\u00e4ssw\u00f6rd \u2713 \u5bc6\u7801 \U0001f409"},
                      RoundTripCase{"NonAsciiAccountName", "J\u00f6rmungandr\u00e9 \u706b", "secret"},
                      RoundTripCase{"SurroundingBlanks", "hunter", "  spaced out \t"},
                      // The password is bytes, not text: what the user typed goes back to the game unchanged.
                      RoundTripCase{"NulInsidePassword", "hunter", "before\0after"s},
                      RoundTripCase{"BytesThatAreNotUtf8", "hunter", "\xff\xfe\xc3("}),
    [](const ::testing::TestParamInfo<RoundTripCase>& param) { return std::string(param.param.name); });

TEST_F(CredentialsTest, StoringAgainKeepsOnlyTheSecondCredential)
{
    const std::string id = newId();
    ASSERT_TRUE(StoreAccountCredential(id, "first", "first password").ok());
    // Another account name under the same identifier: the replacement has to go by the identifier
    // alone.
    ASSERT_TRUE(StoreAccountCredential(id, "second", "second password").ok());
    auto read = ReadAccountCredential(id);
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value.AccountName, "second");
    EXPECT_EQ(read.value.Password, "second password");

    // The same account name with a new password, as when a saved account is edited.
    ASSERT_TRUE(StoreAccountCredential(id, "second", "third password").ok());
    read = ReadAccountCredential(id);
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value.AccountName, "second");
    EXPECT_EQ(read.value.Password, "third password");

    // One delete is enough: nothing of the earlier credentials is left behind to read.
    ASSERT_TRUE(DeleteAccountCredential(id).ok());
    // An older credential that a store had merely hidden would come to light in this read.
    EXPECT_TRUE(ReadAccountCredential(id).error.is(credentialNotFound));
}

TEST_F(CredentialsTest, ReadingANeverStoredIdIsNotFound)
{
    // A fresh identifier, so no earlier test or run can have stored anything under it.
    const auto read = ReadAccountCredential(newId());
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error.is(credentialNotFound)) << read.error.text();
    EXPECT_EQ(read.value.AccountName, "");
    EXPECT_EQ(read.value.Password, "");
}

TEST_F(CredentialsTest, DeletingAMissingIdSucceeds)
{
    // The fixture relies on this: at the end of a test it deletes every identifier handed out,
    // including those never stored or already deleted.
    EXPECT_EQ(DeleteAccountCredential(newId()).text(), "");
}

TEST_F(CredentialsTest, DeleteRemovesTheCredential)
{
    const std::string id = newId();
    ASSERT_TRUE(StoreAccountCredential(id, "hunter", "secret").ok());
    ASSERT_EQ(DeleteAccountCredential(id).text(), "");
    const auto read = ReadAccountCredential(id);
    // Comes before the second delete, so it shows that the first one did the work.
    EXPECT_TRUE(read.error.is(credentialNotFound)) << read.error.text();
    EXPECT_EQ(DeleteAccountCredential(id).text(), "");
}

TEST_F(CredentialsTest, IdsAreIndependent)
{
    // The second identifier extends the first, so a lookup that matched by prefix would mix them up.
    const std::string first = newId();
    // If the first identifier ends in x1, this one ends in x10.
    const std::string second = first + "0";
    // newId registers only what it returns, so the derived identifier has to be registered by hand
    // or its credential would stay in the store.
    track(second);
    ASSERT_TRUE(StoreAccountCredential(first, "first", "first password").ok());
    ASSERT_TRUE(StoreAccountCredential(second, "second", "second password").ok());

    auto read = ReadAccountCredential(first);
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value.AccountName, "first");
    EXPECT_EQ(read.value.Password, "first password");

    // Deleting has to match the whole identifier too: the longer one must survive with its own
    // values.
    ASSERT_TRUE(DeleteAccountCredential(first).ok());
    EXPECT_TRUE(ReadAccountCredential(first).error.is(credentialNotFound));
    read = ReadAccountCredential(second);
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value.AccountName, "second");
    EXPECT_EQ(read.value.Password, "second password");
}

struct UnstorableCase {
    const char* name;
    // Appended to an identifier that already holds a credential. With "\0other", a store that
    // stopped at the NUL would hit exactly that credential.
    std::string idSuffix;
    std::string accountName;
};

void PrintTo(const UnstorableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnstorableText : public CredentialsTest, public ::testing::WithParamInterface<UnstorableCase> {};

// Such texts would be cut or altered on their way to the store: an identifier cut at its NUL would overwrite
// another profile's credential, an account name would come back different.
TEST_P(UnstorableText, IsRefusedAndTouchesNoOtherCredential)
{
    const UnstorableCase& c = GetParam();
    const std::string id = newId();
    // The values to look for afterwards; "replaced" showing up instead would mean that the refused
    // call had written after all.
    ASSERT_TRUE(StoreAccountCredential(id, "hunter", "kept").ok());

    const Error stored = StoreAccountCredential(id + c.idSuffix, c.accountName, "replaced");
    EXPECT_FALSE(stored.ok());
    // The refusal is about the text itself, so it must not pass for a credential that doesn't
    // exist.
    EXPECT_FALSE(stored.is(credentialNotFound));

    const auto read = ReadAccountCredential(id);
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value.AccountName, "hunter");
    EXPECT_EQ(read.value.Password, "kept");
}

// The byte 0xff never occurs in UTF-8, so the last account name is refused. The same kind of bytes
// is accepted in a password by the round-trip cases above: only the account name has to be valid
// text.
INSTANTIATE_TEST_SUITE_P(Texts, UnstorableText,
                         ::testing::Values(UnstorableCase{"NulInId", "\0other"s, "hunter"},
                                           UnstorableCase{"NulInAccountName", "", "hun\0ter"s},
                                           UnstorableCase{"AccountNameNotUtf8", "", "hun\xfftter"}),
                         [](const ::testing::TestParamInfo<UnstorableCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(CredentialIds, ThatCannotBeStoredAreNeitherReadNorDeleted)
{
    // 14 characters with the s suffix. Cut at the NUL it would become "OrvaneTest", a different
    // and valid identifier.
    const std::string id = "OrvaneTest\0cut"s;
    EXPECT_FALSE(ReadAccountCredential(id).ok());
    // Reported as not found, a malformed identifier would look like an account without a saved
    // password.
    EXPECT_FALSE(ReadAccountCredential(id).error.is(credentialNotFound));
    // Deleting a missing credential succeeds, so a failure here shows that the identifier itself
    // was rejected.
    EXPECT_FALSE(DeleteAccountCredential(id).ok());
}

} // namespace
} // namespace orvane::platform
