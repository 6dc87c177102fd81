#pragma once

// What the Accounts tab calls the credential store on each platform: the Windows Credential Manager on Windows,
// the system keyring elsewhere.
namespace orvane::test {

#ifdef _WIN32
inline constexpr const char* storeStatusText = "Passwords are encrypted and stored in Windows Credential Manager.";
inline constexpr const char* storeFailurePrefix = "Unable to save the Windows credential: ";
#else
inline constexpr const char* storeStatusText = "Passwords are encrypted and stored in the system keyring.";
inline constexpr const char* storeFailurePrefix = "Unable to save the system keyring credential: ";
#endif

} // namespace orvane::test
