#include "platform/credentials.h"
#include "platform/win/wide.h"

#include <wincred.h>

#include <cwchar>
#include <memory>
#include <string_view>

namespace orvane::platform {

namespace {

// The largest password blob Windows accepts, CRED_MAX_CREDENTIAL_BLOB_SIZE of current SDKs. MinGW's header still
// has the old value of 512, and Wine accepts one byte more than Windows, so the limit is checked here: a password
// that one machine stores must not fail on another.
constexpr std::size_t maxBlobSize = 5 * 512;

// Credentials written by other programs may carry an unterminated or oversized user name.
constexpr std::size_t maxUserNameUnits = 1024;

Error systemError(DWORD code, const ErrorKind* kind = nullptr)
{
    return Error::fromSystem(systemMessage(code), std::error_code(static_cast<int>(code), std::system_category()),
                             kind);
}

// Texts reach the system as NUL-terminated UTF-16: a NUL would cut them short (and let two identifiers share a
// credential) and an invalid UTF-8 sequence would be replaced, so the account name would not read back as stored.
struct CredentialRelease {
    void operator()(CREDENTIALW* record) const
    {
        // The record is ours until it is released; leave no copy of the password in freed memory.
        if (record->CredentialBlob)
            SecureZeroMemory(record->CredentialBlob, record->CredentialBlobSize);
        CredFree(record);
    }
};

} // namespace

Error StoreAccountCredential(const std::string& profileId, const std::string& accountName, const std::string& password)
{
    if (Error e = checkCredentialTexts(profileId, accountName); e.failed())
        return e;
    if (password.size() > maxBlobSize)
        // The system's own refusal; Wine accepts a byte more than Windows, so the limit is checked here.
        return Error::fromSystem(systemMessage(ERROR_BAD_LENGTH),
                                 std::error_code(ERROR_BAD_LENGTH, std::system_category()));

    std::wstring target = widen(credentialTarget(profileId));
    std::wstring userName = widen(accountName);
    CREDENTIALW record{};
    record.Flags = 0;
    record.Type = CRED_TYPE_GENERIC;
    record.TargetName = target.data();
    // UTF-8 rather than UTF-16: credentials written by earlier installations hold UTF-8 and must read back.
    record.CredentialBlobSize = static_cast<DWORD>(password.size());
    // CredWriteW only reads the blob; the record type has no const member for it.
    record.CredentialBlob = password.empty() ? nullptr : reinterpret_cast<LPBYTE>(const_cast<char*>(password.data()));
    record.Persist = CRED_PERSIST_LOCAL_MACHINE;
    record.UserName = userName.data();
    if (!CredWriteW(&record, 0))
        return systemError(GetLastError());
    return {};
}

Result<StoredCredential> ReadAccountCredential(const std::string& profileId)
{
    if (Error e = checkCredentialTexts(profileId, {}); e.failed())
        return Result<StoredCredential>::failure(e);
    const std::wstring target = widen(credentialTarget(profileId));
    CREDENTIALW* raw = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
        const DWORD code = GetLastError();
        return Result<StoredCredential>::failure(
            systemError(code, code == ERROR_NOT_FOUND ? &credentialNotFound : nullptr));
    }
    const std::unique_ptr<CREDENTIALW, CredentialRelease> record(raw);

    StoredCredential out;
    if (record->UserName)
        out.AccountName = narrow(std::wstring_view(record->UserName, wcsnlen(record->UserName, maxUserNameUnits)));
    if (record->CredentialBlob && record->CredentialBlobSize > 0)
        out.Password.assign(reinterpret_cast<const char*>(record->CredentialBlob), record->CredentialBlobSize);
    return {std::move(out), {}};
}

Error DeleteAccountCredential(const std::string& profileId)
{
    if (Error e = checkCredentialTexts(profileId, {}); e.failed())
        return e;
    const std::wstring target = widen(credentialTarget(profileId));
    if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
        const DWORD code = GetLastError();
        if (code != ERROR_NOT_FOUND)
            return systemError(code);
    }
    return {};
}

} // namespace orvane::platform
