#include "platform/credentials.h"
#include "platform/win/wide.h"

#include "platform/credentials_fixture.h"

#include <gtest/gtest.h>
#include <wincred.h>

#include <memory>
#include <string>

namespace orvane::platform {
namespace {

using test::CredentialsTest;

struct CredentialRelease {
    void operator()(CREDENTIALW* record) const { CredFree(record); }
};
using CredentialRecord = std::unique_ptr<CREDENTIALW, CredentialRelease>;

// The record as the Credential Manager holds it, read past the launcher's own code.
CredentialRecord systemRecord(const std::string& profileId)
{
    CREDENTIALW* record = nullptr;
    if (!CredReadW(widen(credentialTarget(profileId)).c_str(), CRED_TYPE_GENERIC, 0, &record))
        return nullptr;
    return CredentialRecord(record);
}

// Installations before this one wrote the same record; both must keep reading each other's credentials.
TEST_F(CredentialsTest, WritesTheGenericCredentialOfEarlierInstallations)
{
    const std::string id = newId();
    const std::string password = "p\u00e4ss \u5bc6";
    ASSERT_TRUE(StoreAccountCredential(id, "J\u00f6rd", password).ok());

    const CredentialRecord record = systemRecord(id);
    ASSERT_NE(record, nullptr) << systemMessage(GetLastError());
    EXPECT_EQ(record->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(record->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    EXPECT_EQ(std::wstring(record->TargetName), L"OrvaneLauncher/Account/" + widen(id));
    ASSERT_NE(record->UserName, nullptr);
    EXPECT_EQ(std::wstring(record->UserName), L"J\u00f6rd");
    // UTF-8 bytes without a terminator, not UTF-16.
    ASSERT_EQ(record->CredentialBlobSize, password.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->CredentialBlob), record->CredentialBlobSize), password);
}

TEST_F(CredentialsTest, StoresAnEmptyPasswordWithoutABlob)
{
    const std::string id = newId();
    ASSERT_TRUE(StoreAccountCredential(id, "hunter", "").ok());
    const CredentialRecord record = systemRecord(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->CredentialBlobSize, 0u);
}

TEST_F(CredentialsTest, ReadsARecordWithoutUserNameOrBlob)
{
    const std::string id = newId();
    std::wstring target = widen(credentialTarget(id));
    CREDENTIALW record{};
    record.Type = CRED_TYPE_GENERIC;
    record.TargetName = target.data();
    record.Persist = CRED_PERSIST_LOCAL_MACHINE;
    ASSERT_TRUE(CredWriteW(&record, 0)) << systemMessage(GetLastError());

    const auto read = ReadAccountCredential(id);
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value.AccountName, "");
    EXPECT_EQ(read.value.Password, "");
}

// Windows refuses user names this long when they are written, but a record written some other way (Wine takes
// them) must not make the launcher read past what an account name can be.
TEST_F(CredentialsTest, ReadsAtMost1024UnitsOfTheUserName)
{
    const std::string id = newId();
    std::wstring target = widen(credentialTarget(id));
    std::wstring userName(1100, L'n');
    CREDENTIALW record{};
    record.Type = CRED_TYPE_GENERIC;
    record.TargetName = target.data();
    record.Persist = CRED_PERSIST_LOCAL_MACHINE;
    record.UserName = userName.data();
    if (!CredWriteW(&record, 0))
        GTEST_SKIP() << "this system refuses such a user name: " << systemMessage(GetLastError());

    const auto read = ReadAccountCredential(id);
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value.AccountName, std::string(1024, 'n'));
}

TEST_F(CredentialsTest, ErrorsAreTheSystemsOwn)
{
    const auto read = ReadAccountCredential(newId());
    EXPECT_EQ(read.error.text(), systemMessage(ERROR_NOT_FOUND));
    EXPECT_EQ(read.error.systemCode().value(), static_cast<int>(ERROR_NOT_FOUND));
    EXPECT_TRUE(read.error.is(credentialNotFound));
}

// Windows holds at most 2560 bytes; Wine accepts one byte more, so a password that works in a test prefix could
// fail for a user unless the launcher enforces the limit itself.
TEST_F(CredentialsTest, PasswordsUpToTheSystemsLimitAreKept)
{
    const std::string id = newId();
    // Counted in bytes: 1280 two-byte characters fill the blob.
    std::string longest;
    for (int i = 0; i < 1280; ++i)
        longest += "\u00e9";
    ASSERT_EQ(longest.size(), 2560u);
    ASSERT_EQ(StoreAccountCredential(id, "hunter", longest).text(), "");
    auto read = ReadAccountCredential(id);
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value.Password, longest);

    const Error tooLong = StoreAccountCredential(id, "other", longest + "x");
    ASSERT_FALSE(tooLong.ok());
    EXPECT_EQ(tooLong.systemCode().value(), static_cast<int>(ERROR_BAD_LENGTH));
    // The system's own message for the code, as for every other failure of the store.
    EXPECT_EQ(tooLong.text(), systemMessage(ERROR_BAD_LENGTH));
    // The credential stored before is left as it was.
    read = ReadAccountCredential(id);
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value.AccountName, "hunter");
    EXPECT_EQ(read.value.Password, longest);
}

} // namespace
} // namespace orvane::platform
